// Live sides on the command line: the addresses tablor-cli takes for SQL Server and PostgreSQL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "ScriptedDatabase.hpp"
#include "cli/CliApp.hpp"
#include "sources/LiveAddress.hpp"
#include "sources/SchemaQueries.hpp"

namespace tablor::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

LiveSide Parse(const std::string& text) {
    const auto side = ParseLiveSide(text);
    EXPECT_TRUE(side.has_value()) << text;
    return side.value_or(LiveSide{});
}

std::string Refusal(const std::string& text) {
    try {
        ParseLiveSide(text);
    } catch (const LiveSideError& error) {
        return error.what();
    }
    ADD_FAILURE() << text << " was accepted";
    return {};
}

TEST(LiveSideAddress, SqlServerForms) {
    LiveSide side = Parse("sqlserver://sa@db1?database=Sales");
    EXPECT_EQ(side.engine, DatabaseEngine::SqlServer);
    EXPECT_EQ(side.serverName, "db1");
    EXPECT_EQ(side.databaseName, "Sales");
    EXPECT_EQ(side.userName, "sa");
    EXPECT_FALSE(side.integratedSecurity);
    EXPECT_EQ(side.DisplayName(), "db1.Sales");

    EXPECT_EQ(Parse("sqlserver://sa@db1:14330?database=Sales").serverName, "db1,14330");
    EXPECT_EQ(Parse("SQLServer://sa@db1/SQLEXPRESS?database=Sales").serverName, "db1\\SQLEXPRESS");

    side = Parse("sqlserver://db1?database=Sales&integrated=true");
    EXPECT_TRUE(side.integratedSecurity);
    EXPECT_EQ(side.userName, "");
    EXPECT_TRUE(Parse("sqlserver://db1?database=Sales&integrated=YES").integratedSecurity);
    EXPECT_EQ(Parse("sqlserver://sa@db1?database=a%2Fb%2f").databaseName, "a/b/");

    side = Parse("sqlserver://dom%5Cjoe%40x@db1?database=S%C3%A9%20les%26");
    EXPECT_EQ(side.userName, "dom\\joe@x");
    EXPECT_EQ(side.databaseName, "Sé les&");
}

TEST(LiveSideAddress, PostgreSqlForms) {
    LiveSide side = Parse("postgresql://app@pg1:5433/shop");
    EXPECT_EQ(side.engine, DatabaseEngine::PostgreSql);
    EXPECT_EQ(side.serverName, "pg1:5433");
    EXPECT_EQ(side.databaseName, "shop");
    EXPECT_EQ(side.DisplayName(), "pg1:5433.shop");
    EXPECT_FALSE(side.integratedSecurity);

    EXPECT_EQ(Parse("postgresql://app@[::1]:5433/shop").serverName, "[::1]:5433");
    side = Parse("postgres://[::1]/shop");
    EXPECT_EQ(side.serverName, "[::1]");
    EXPECT_TRUE(side.integratedSecurity);  // no user: the server's own rules

    // No host: the local socket, as psql reaches it.
    for (const auto& [address, server, shown] :
         {std::tuple{"postgresql:///shop", "", "[local].shop"},
          std::tuple{"postgresql://app@:5433/shop", ":5433", "[local]:5433.shop"}}) {
        side = Parse(address);
        EXPECT_EQ(side.serverName, server);
        EXPECT_EQ(side.DisplayName(), shown);
    }
}

// The database is the schema: schema= and qualify= have nothing to act on and are refused.
TEST(LiveSideAddress, MySqlForms) {
    LiveSide side = Parse("mysql://app@db1:3307/shop?queryTimeout=20&loginTimeout=5");
    EXPECT_EQ(side.engine, DatabaseEngine::MySql);
    EXPECT_EQ(side.loginTimeoutSeconds, 5u);
    EXPECT_EQ(side.serverName, "db1:3307");
    EXPECT_EQ(side.databaseName, "shop");
    EXPECT_EQ(side.userName, "app");
    EXPECT_EQ(side.queryTimeoutSeconds, 20u);
    EXPECT_FALSE(side.integratedSecurity);
    EXPECT_EQ(side.DisplayName(), "db1:3307.shop");

    side = Parse("MariaDB://a%40b@[::1]/sh%20op");
    EXPECT_EQ(side.engine, DatabaseEngine::MySql);
    EXPECT_EQ(side.serverName, "[::1]");
    EXPECT_EQ(side.userName, "a@b");
    EXPECT_EQ(side.databaseName, "sh op");

    const struct {
        const char* address;
        const char* why;
    } refused[] = {
        {"mysql://app:pw@db1/shop", "TABLOR_PASSWORD"},
        {"mysql://app@db1/shop?pwd=x", "a password is not accepted"},
        {"mysql://db1/shop", "needs a user"},
        {"mysql://app@db1", "needs the database"},
        {"mysql://app@db1/a/b", "not a path"},
        {"mysql://app@db1/shop?schema=x", "schema= does not apply"},
        {"mariadb://app@db1/shop?qualify=true", "qualify= does not apply"},
        {"mysql://app@db1/shop?sslmode=x", "known: queryTimeout, loginTimeout)"},
        {"mysql://app@db1:0/shop", "port"},
        {"mysql://app@::1/shop", "an IPv6 address goes in brackets"},
        {"mysql://app@[::1/shop", "without \"]\""},
    };
    for (const auto& c : refused) EXPECT_THAT(Refusal(c.address), HasSubstr(c.why)) << c.address;
}

TEST(LiveSideAddress, RedactedForMessages) {
    EXPECT_EQ(RedactedAddress("sqlserver://sa:p@ss:w@db1:1433/I?database=S"),
              "sqlserver://sa:****@db1:1433/I?database=S");
    EXPECT_EQ(RedactedAddress("sqlserver://sa@db1?database=S&PWD=x&y=1&password=zz"),
              "sqlserver://sa@db1?database=S&PWD=****");
    EXPECT_EQ(RedactedAddress("postgresql://pg1:5432/shop"), "postgresql://pg1:5432/shop");
    EXPECT_EQ(RedactedAddress("a:b@c.snp"), "a:b@c.snp");
}

// Timeouts for either engine, encryption for SQL Server; keys ignore letter case.
TEST(LiveSideAddress, TimeoutsAndEncryption) {
    struct Case {
        std::string address;
        unsigned query, login;
        Encryption encryption;
        std::optional<bool> trust;
    };
    const std::vector<Case> cases = {
        {"sqlserver://sa@db1?database=S", 300, 15, Encryption::Default, std::nullopt},
        {"sqlserver://sa@db1?database=S&QueryTimeout=30&LOGINTIMEOUT=5", 30, 5, Encryption::Default,
         std::nullopt},
        {"postgresql://pg1/shop", 300, 15, Encryption::Default, std::nullopt},
        {"postgresql://pg1/shop?queryTimeout=86400&loginTimeout=86400", 86400, 86400, Encryption::Default,
         std::nullopt},
        {"sqlserver://sa@db1?database=S&encrypt=off", 300, 15, Encryption::Off, std::nullopt},
        {"sqlserver://sa@db1?database=S&encrypt=Request", 300, 15, Encryption::Request, std::nullopt},
        {"sqlserver://sa@db1?database=S&encrypt=REQUIRE&trustServerCertificate=false", 300, 15,
         Encryption::Require, false},
        {"sqlserver://sa@db1?database=S&encrypt=strict&trustservercertificate=true", 300, 15,
         Encryption::Strict, true},
    };
    for (const Case& run : cases) {
        const LiveSide side = Parse(run.address);
        EXPECT_EQ(side.queryTimeoutSeconds, run.query) << run.address;
        EXPECT_EQ(side.loginTimeoutSeconds, run.login) << run.address;
        EXPECT_EQ(side.encryption, run.encryption) << run.address;
        EXPECT_EQ(side.trustServerCertificate, run.trust) << run.address;
    }
}

// Schemas come in the order given, repeated or not, percent-decoded, letter case kept; qualify
// takes what integrated takes.
TEST(LiveSideAddress, SchemasAndQualifyForEitherEngine) {
    struct Case {
        std::string address;
        std::vector<std::string> schemas;
        bool qualify;
    };
    const std::vector<Case> cases = {
        {"sqlserver://sa@db1?database=S", {}, false},
        {"postgresql://pg1/shop", {}, false},
        {"sqlserver://sa@db1?schema=sales&database=S&SCHEMA=Archive&qualify=true",
         {"sales", "Archive"},
         true},
        {"postgresql://pg1/shop?schema=pgapp&Qualify=YES&qualify=false", {"pgapp"}, false},
        {"postgresql://pg1/shop?schema=Caf%C3%A9%26%20x&schema=a.b&qualify=1", {"Café& x", "a.b"}, true},
    };
    for (const Case& run : cases) {
        const LiveSide side = Parse(run.address);
        EXPECT_EQ(side.schemas, run.schemas) << run.address;
        EXPECT_EQ(side.qualifyNames, run.qualify) << run.address;
    }
    EXPECT_THAT(Refusal("postgresql://pg1/shop?qualify=maybe"), HasSubstr("qualify takes true or false"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&qualify"), HasSubstr("qualify takes true or false"));
    EXPECT_THAT(Refusal("postgresql://pg1/shop?schema="), HasSubstr("schema needs a name"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&schema=a%2"), HasSubstr("hex"));
}

// Passwords holding the characters that end other parts of an address: no part of one is
// shown, and the refusal says why.
TEST(LiveSideAddress, PasswordsNeverShown) {
    struct Case {
        std::string address;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"sqlserver://sa:Pq/Rs?Tu@host?database=x", {"Pq", "Rs", "Tu"}},
        {"postgresql://u:Pq?Rs/Tu@host/db", {"Pq", "Rs", "Tu"}},
        {"postgresql://u:Pq@Rs@host/db", {"Pq", "Rs"}},
        {"postgres://joe@example.com:Pq99@host/db", {"Pq"}},
        {"sqlserver://sa:1433?Pq@host?database=x", {"1433", "Pq"}},
        {"sqlserver://sa:Pq%2FRs@host?database=x", {"Pq", "Rs"}},
        {"sqlserver://sa@host?database=x&password=Pq&Rs", {"Pq", "Rs"}},
        {"sqlserver://sa@host?pwd=Pq/Rs?Tu@Vw&database=x", {"Pq", "Rs", "Tu", "Vw"}},
    };
    auto database = std::make_shared<testing::ScriptedDatabase>();
    CliEnvironment environment;
    environment.reader = database;
    for (const Case& run : cases) {
        SCOPED_TRACE(run.address);
        EXPECT_THAT(Refusal(run.address), HasSubstr("a password is not accepted in the address"));
        std::ostringstream out, err;
        EXPECT_EQ(RunCli({"show", run.address}, out, err, environment), kTrouble);
        EXPECT_THAT(err.str(), HasSubstr("****"));
        for (const std::string& piece : run.pieces) {
            EXPECT_THAT(err.str(), Not(HasSubstr(piece)));
            EXPECT_THAT(RedactedAddress(run.address), Not(HasSubstr(piece)));
        }
    }
    EXPECT_TRUE(database->opened.empty());
}

TEST(LiveSideAddress, AnythingElseIsASnapshotPath) {
    for (const char* text : {"shop.snp", "/tmp/sqlserver/a.snp", "sqlserver:/x", "C:\\snaps\\a.snp", ""})
        EXPECT_FALSE(ParseLiveSide(text).has_value()) << text;
}

TEST(LiveSideAddress, Refusals) {
    EXPECT_THAT(Refusal("sqlserver://sa:secret@db1?database=S"), HasSubstr("password"));
    EXPECT_THAT(Refusal("sqlserver://sa:secret@db1?database=S"), Not(HasSubstr("secret@")));
    EXPECT_THAT(Refusal("postgresql://app:pw@pg1/shop"), HasSubstr("TABLOR_PASSWORD"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&password=x"), HasSubstr("password"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1"), HasSubstr("database"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database="), HasSubstr("database"));
    EXPECT_THAT(Refusal("sqlserver://db1?database=S"), HasSubstr("user"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1:1433/INST?database=S"), HasSubstr("not both"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1:99999?database=S"), HasSubstr("port"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&timeout=5"), HasSubstr("timeout"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&integrated=maybe"), HasSubstr("integrated"));
    EXPECT_THAT(Refusal("sqlserver://sa@?database=S"), HasSubstr("host"));
    EXPECT_THAT(Refusal("postgresql://app@pg1"), HasSubstr("database"));
    EXPECT_THAT(Refusal("postgresql://app@pg1/shop?sslmode=require"), HasSubstr("known: queryTimeout"));
    EXPECT_THAT(Refusal("postgresql://app@pg1/shop?queryTimeout=0"), HasSubstr("from 1 to 86400"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&queryTimeout=5s"), HasSubstr("from 1 to 86400"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&queryTimeout=86401"), HasSubstr("from 1 to 86400"));
    EXPECT_THAT(Refusal("postgresql://app@pg1/sh%4"), HasSubstr("hex"));
    EXPECT_THAT(Refusal("postgresql://app@pg1/shop?loginTimeout=0"),
                HasSubstr("loginTimeout takes a whole number of seconds from 1 to 86400"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&loginTimeout=86401"), HasSubstr("loginTimeout takes"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&encrypt=yes"),
                HasSubstr("encrypt takes off, request, require or strict"));
    EXPECT_THAT(Refusal("sqlserver://sa@db1?database=S&trustServerCertificate=maybe"),
                HasSubstr("trustServerCertificate takes true or false"));
    EXPECT_THAT(Refusal("postgresql://app@pg1/shop?encrypt=require"),
                HasSubstr("unknown setting \"encrypt\""));
}

// Address mistakes end the command before any database is opened, with exit status 2.
TEST(LiveSideCommandLine, BadAddressIsTroubleBeforeAnythingIsRead) {
    auto database = std::make_shared<testing::ScriptedDatabase>();
    CliEnvironment environment;
    environment.reader = database;
    environment.passwordVariable = "pw";
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"compare", "postgresql://app@pg1/shop", "sqlserver://sa:hunter2@db1?database=S"}, out,
                     err, environment),
              kTrouble);
    EXPECT_THAT(err.str(), HasSubstr("a password is not accepted in the address"));
    EXPECT_THAT(err.str(), Not(HasSubstr("hunter2")));
    EXPECT_THAT(err.str(), HasSubstr("sqlserver://sa:****@db1?database=S"));
    EXPECT_TRUE(database->opened.empty());

    std::ostringstream out2, err2;
    EXPECT_EQ(RunCli({"snapshot", "shop.snp", "-o", "x.snp"}, out2, err2, environment), kTrouble);
    EXPECT_THAT(err2.str(), HasSubstr("snapshot reads a live database"));
    std::ostringstream out3, err3;
    EXPECT_EQ(RunCli({"snapshot", "postgresql://app@pg1/shop"}, out3, err3, environment), kTrouble);
    EXPECT_THAT(err3.str(), HasSubstr("-o FILE.snp"));
}

// Each side's password: its own TABLOR_PASSWORD_N, TABLOR_PASSWORD, the engine's own, then typed.
TEST(LiveSideCommandLine, EachSideTakesTheFirstPasswordGiven) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::optional<std::string> tablorPassword;
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {{{"TABLOR_PASSWORD_1", "one"}, {"TABLOR_PASSWORD_2", "two"}}, "both", "one", "two"},
        {{{"TABLOR_PASSWORD_2", "two"}, {"PGPASSWORD", "pg"}}, "both", "both", "two"},
        {{{"PGPASSWORD", "pg"}}, std::nullopt, "pg", "pg"},
        {{{"PGPASSWORD", ""}}, std::nullopt, "typed", "typed"},
        {{}, std::nullopt, "typed", "typed"},
    };
    for (const Case& c : cases) {
        auto database = std::make_shared<testing::ScriptedDatabase>();
        CliEnvironment environment;
        environment.reader = database;
        environment.passwordVariable = c.tablorPassword;
        environment.variable = [&c](const std::string& name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        };
        std::vector<std::string> asked;
        environment.askPassword = [&](const std::string& prompt) -> std::optional<std::string> {
            asked.push_back(prompt);
            return "typed";
        };
        std::ostringstream out, err;
        EXPECT_EQ(RunCli({"compare", "postgresql://app@pg1/shop", "postgresql://app@pg2/shop"}, out, err,
                         environment),
                  kNoDifferences)
            << err.str();
        ASSERT_EQ(database->opened.size(), 2u);
        std::map<std::string, std::string> passwords;
        for (const ConnectionSettings& opened : database->opened)
            passwords[opened.serverName] = opened.password;
        EXPECT_EQ(passwords["pg1"], c.first);
        EXPECT_EQ(passwords["pg2"], c.second);
        EXPECT_EQ(asked.size(), c.first == "typed" ? 2u : 0u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0], "Password for app on pg1.shop: ");
        }
    }
    // Integrated security asks for nothing.
    auto database = std::make_shared<testing::ScriptedDatabase>();
    CliEnvironment environment;
    environment.reader = database;
    environment.askPassword = [](const std::string&) -> std::optional<std::string> { return "typed"; };
    std::ostringstream out, err;
    RunCli({"show", "sqlserver://db1?database=Sales&integrated=true"}, out, err, environment);
    EXPECT_EQ(database->opened.at(0).password, "");
}

// -o - writes the snapshot to standard output and what it holds to standard error.
TEST(LiveSideCommandLine, SnapshotToStandardOutput) {
    auto database = std::make_shared<testing::ScriptedDatabase>();
    CliEnvironment environment;
    environment.reader = database;
    environment.passwordVariable = "pw";
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"snapshot", "sqlserver://sa@db1?database=Sales", "-o", "-"}, out, err, environment),
              kNoDifferences);
    EXPECT_EQ(out.str(), "db1*Sales*sa*\r\n\r\n\r\n\r\n~E*1*engine=sqlserver\r\n");
    EXPECT_EQ(err.str(),
              "Snapshot of db1.Sales written to standard output: 0 tables, 0 views, 0 routines, "
              "0 constraints\n");
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// The schemas, naming, login timeout and encryption chosen in the address are what the database
// is read with.
TEST(LiveSideCommandLine, SchemasAndQualifyReachTheConnection) {
    auto database = std::make_shared<testing::ScriptedDatabase>();
    database->SetRows(SchemaQueries::For(DatabaseEngine::SqlServer).tables,
                      {{{"TABLE_SCHEMA", "sales"}, {"TABLE_NAME", "T"}, {"TABLE_TYPE", "BASE TABLE"}},
                       {{"TABLE_SCHEMA", "dbo"}, {"TABLE_NAME", "T"}, {"TABLE_TYPE", "BASE TABLE"}}});
    CliEnvironment environment;
    environment.reader = database;
    environment.passwordVariable = "pw";
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"show", "sqlserver://sa@db1?database=S&schema=sales&schema=dbo&qualify=true"}, out, err,
                     environment),
              kNoDifferences)
        << err.str();
    ASSERT_EQ(RunCli({"show", "postgresql://pg1/shop"}, out, err, environment), kNoDifferences) << err.str();
    ASSERT_EQ(RunCli({"show",
                      "sqlserver://sa@db1?database=S&loginTimeout=7&encrypt=require&"
                      "trustServerCertificate=true"},
                     out, err, environment),
              kNoDifferences)
        << err.str();
    ASSERT_EQ(database->opened.size(), 3u);
    EXPECT_EQ(database->opened[0].loginTimeoutSeconds, 15u);
    EXPECT_EQ(database->opened[2].loginTimeoutSeconds, 7u);
    EXPECT_EQ(database->opened[2].encryption, Encryption::Require);
    EXPECT_EQ(database->opened[2].trustServerCertificate, true);
    EXPECT_THAT(database->opened[0].schemas, ::testing::ElementsAre("sales", "dbo"));
    EXPECT_TRUE(database->opened[0].qualifyNames);
    EXPECT_TRUE(database->opened[1].schemas.empty());
    EXPECT_FALSE(database->opened[1].qualifyNames);
}

// A failed open: the source's message, with the masked connection text and the driver's
// reason, and exit status 2.
TEST(LiveSideCommandLine, OpenFailureIsTroubleWithTheMaskedText) {
    auto database = std::make_shared<testing::ScriptedDatabase>();
    database->FailOpen(DatabaseError("[FreeTDS][SQL Server]Unable to connect to data source", "08001", 0));
    CliEnvironment environment;
    environment.reader = database;
    environment.passwordVariable = "s3cr3t!";
    std::ostringstream out, err;
    // Both sides fail alike, so the message is the same whichever fails first.
    EXPECT_EQ(RunCli({"compare", "sqlserver://sa@db1:1500?database=Sales",
                      "sqlserver://sa@db1:1500?database=Sales"},
                     out, err, environment),
              kTrouble);
    EXPECT_EQ(err.str(),
              "tablor-cli: Error: Error opening the connection! Details:Provider=SQLOLEDB.1;Persist Security "
              "Info=False;User ID=sa;password=****;Initial Catalog=Sales;Data Source=db1,1500\n"
              "[FreeTDS][SQL Server]Unable to connect to data source\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tablor::cli
