#include "NamesDatabase.h"
#include "DatabaseError.h"
#include "LikePattern.h"
#include "NamesCopy.h"
#include "NamesTable.h"
#include "PgText.h"
#include "SqlDialect.h"
#include "TempFolder.h"
#include "TestBackend.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>

using namespace corvanth;
using namespace corvanth::test;

namespace {

// Name, stripped name, address, last visit, referee.
using Row = std::array<std::string, 5>;

std::vector<Row> Rows(NamesDatabase& db, const Query& q = CustomQuery("SELECT * FROM Names ORDER BY rowid")) {
    std::vector<Row> rows;
    for (Recordset rs = db.OpenRecordset(q); !rs.Eof(); rs.MoveNext())
        rows.push_back({rs.Field("PlayerName").value_or("<null>"),
                        rs.Field("StrippedName").value_or("<null>"), rs.Field("IP").value_or("<null>"),
                        rs.Field("LastVisit").value_or("<null>"), rs.Field("Ref").value_or("<null>")});
    return rows;
}

// Rows in name and address order.
std::vector<Row> ByNameAndAddress(std::vector<Row> rows) {
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return std::tie(a[0], a[2]) < std::tie(b[0], b[2]); });
    return rows;
}

// The rows a query gives, in name and address order (whatever order the database gives them in).
std::vector<Row> Sorted(NamesDatabase& db, const Query& q = AllNamesQuery()) {
    return ByNameAndAddress(Rows(db, q));
}

// The rows with every text longer than 40 bytes shown by its length and a hash, so that a failure stays
// readable.
std::vector<Row> Brief(std::vector<Row> rows) {
    for (Row& row : rows)
        for (std::string& text : row)
            if (text.size() > 40)
                text =
                    std::to_string(text.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(text));
    return rows;
}

// What the call throws, or "" when it does not.
std::string Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "";
}

// The cases every database must answer alike, run against SQLite and PostgreSQL.
class Backends : public ::testing::TestWithParam<Backend> {
protected:
    TempFolder dir;
    test::BackendLocation where{GetParam(), dir.file("IPLogging.mdb")};
    NamesDatabase db;
    void SetUp() override { db.Open(where.location()); }

    // A copy's target: a file or server of the other kind than the one under test.
    test::BackendLocation otherKind() const {
        return {GetParam() == Backend::Sqlite ? Backend::Postgres : Backend::Sqlite, dir.file("copy.mdb")};
    }
    struct : CopyProgress {
        void rowsCopied(std::int64_t, std::int64_t) override {}
    } quiet;
};

class Database : public ::testing::Test {
protected:
    TempFolder dir;
    const std::string file = dir.file("IPLogging.mdb");
    test::BackendLocation other{Backend::Sqlite, file}; // a second program working on the same file
    NamesDatabase db;
    void SetUp() override { db.Open(file); }
};

} // namespace

TEST_F(Database, VisitsOfPairs) {
    db.RecordVisit("^1O'Neil", "10.0.0.7", "2004-01-01");
    db.RecordVisit("^1O'Neil", "10.0.0.8", "2004-01-02");   // same name, another address
    db.RecordVisit("Ace", "10.0.0.7", "2004-01-03");        // same address, another name
    db.RecordVisit("^1o'NEIL", "10.0.0.7", "2004-02-01");   // another letter case: the same pair
    db.RecordVisit("^1O'Neil", "10.0.0.7", "2003-12-31\r"); // an older date overwrites a newer one
    db.Commit();
    EXPECT_EQ(Rows(db),
              (std::vector<Row>{{"^1O\xC3\xB6Neil", "O\xC3\xB6Neil", "10.0.0.7", "2003-12-31\r", "False"},
                                {"^1O\xC3\xB6Neil", "O\xC3\xB6Neil", "10.0.0.8", "2004-01-02", "False"},
                                {"Ace", "Ace", "10.0.0.7", "2004-01-03", "False"}}));
}

INSTANTIATE_TEST_SUITE_P(Both, Backends, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         test::BackendName);

// Quotes and semicolons are stored as text; a referee mark only reaches a pair that exists.
TEST_P(Backends, RefereeMarksOnlyExistingPairs) {
    const std::string ip = "1.2.3.4'; DROP TABLE Names; --", date = "2004-01-01 \"12:00\"';";
    db.RecordVisit("Quote\"d", ip, date);
    db.RecordVisit("Quote\"d", ip, date);
    db.MarkReferee("Quote\"d", "9.9.9.9");
    db.MarkReferee("Nobody", ip);
    EXPECT_EQ(Sorted(db), (std::vector<Row>{{"Quote\"d", "Quote\"d", ip, date, "False"}}));
    db.MarkReferee("qUOTE\"D", ip);
    EXPECT_EQ(Sorted(db), (std::vector<Row>{{"Quote\"d", "Quote\"d", ip, date, "True"}}));
    EXPECT_EQ(Rows(db, RefereeQuery()).size(), 1u);
    EXPECT_EQ(Rows(db, IpSearchQuery(ip)).size(), 1u);
    EXPECT_EQ(Rows(db, CustomQuery("SELECT * FROM Names WHERE Ref = Yes;")).size(), 1u);
    EXPECT_EQ(Rows(db, CustomQuery("SELECT * FROM Names WHERE Ref = No;")).size(), 0u);
}

// Name and address searches (the address one through its index) give the rows the pattern matches.
TEST_P(Backends, SearchesGiveTheRowsThePatternMatches) {
    const std::vector<std::pair<std::string, std::string>> visits{
        {"Ace", "10.0.0.7"}, {"ace2", "10.0.0.70"}, {"Race", "10.0.1.7"}, {"Bob", "11.0.0.7"},
        {"A1", "abc"},       {"Ärger", "ABD"},      {"[x]", "fé::1"}};
    for (const auto& [name, ip] : visits)
        db.RecordVisit(name, ip, "d");
    for (const char* pattern :
         {"*ace*", "ace", "?ce", "A#", "[ab]*", "[!ab]*", "[a-b]ob", "ä*", "[[]x]", "*", "10.0.0.7",
          "10.0.0.*", "10.*", "ab*", "AB*", "1?.0.0.7", "10.0.0.7*", "FÉ*", "[a-b]b[!c]"}) {
        std::vector<Row> names, ips, typed;
        for (const auto& [name, ip] : visits) {
            if (LikePattern(pattern).Matches(name)) names.push_back({name, name, ip, "d", "False"});
            if (LikePattern(pattern).Matches(ip)) ips.push_back({name, name, ip, "d", "False"});
        }
        std::sort(names.begin(), names.end());
        std::sort(ips.begin(), ips.end());
        EXPECT_EQ(Sorted(db, NameSearchQuery(pattern)), names) << pattern;
        EXPECT_EQ(Sorted(db, IpSearchQuery(pattern)), ips) << pattern;
        if (GetParam() != Backend::Sqlite) continue; // typed SQL is the database's own
        const std::string sql = std::string("SELECT * FROM Names WHERE StrippedName LIKE '") + pattern + "'";
        EXPECT_EQ(Sorted(db, CustomQuery(sql)), names) << "typed: " << pattern;
    }
}

// Every text a log line can carry is stored and found again, also after a copy to the other kind of
// database: a NUL byte in a name, an address or a date, names past the server's limit for an index row,
// and texts as long as the longest line the program reads.
TEST_P(Backends, EveryTextALogLineCanCarryIsStoredAndFoundAgain) {
    using namespace std::string_literals;
    const std::string line(1 << 20, 'x'), long1(2800, 'n'), long2 = long1 + "2";
    const std::vector<std::array<std::string, 3>> visits{
        {"A\0b"s, "1.1.1.1", "d"}, {"Ace", "1.1\0.1"s, "d\0x"s}, {long1, "1.1.1.1", "d"},
        {long2, "1.1.1.1", "d"},   {line, line, line + "d"},     {"Big", line + "1", "d"}};
    std::vector<Row> expected;
    for (const auto& [name, ip, date] : visits) {
        db.RecordVisit(name, ip, date);
        expected.push_back({name, name, ip, date, "False"});
    }
    db.RecordVisit("a\0B"s, "1.1.1.1", "e"); // the same pair in other letters' case
    db.MarkReferee(line, line);
    db.Commit();
    expected[0][3] = "e";
    expected[4][4] = "True";
    expected = ByNameAndAddress(expected);
    EXPECT_EQ(Brief(Sorted(db)), Brief(expected));
    for (const auto& [name, ip, date] : visits)
        EXPECT_EQ(
            Rows(db, Query{"SELECT * FROM Names WHERE PlayerName = ?1 AND IP = ?2;", {name, ip}}).size(), 1u);
    EXPECT_EQ(Rows(db, IpSearchQuery("1.1.1.1")).size(), 3u);
    EXPECT_EQ(Rows(db, IpSearchQuery("x*")).size(), 2u);
    EXPECT_EQ(Rows(db, IpSearchQuery("1.1\0.1"s)).size(), 1u);
    EXPECT_EQ(Rows(db, NameSearchQuery(long1 + "*")).size(), 2u);
    EXPECT_EQ(Rows(db, NameSearchQuery("A\0*"s)).size(), 1u);
    const test::BackendLocation other = otherKind();
    NamesDatabase copy;
    copy.Open(other.location());
    // Rows no run writes, a name without an address and an address without a name, are passed over.
    where.ExecuteBeside("INSERT INTO Names (PlayerName, StrippedName, IP, LastVisit) VALUES ('NoAddress', "
                        "'NoAddress', NULL, 'd'), (NULL, NULL, '5.5.5.5', 'd')");
    const CopySummary summary = CopyNames(db, copy, quiet);
    EXPECT_EQ(summary.skipped, 2);
    EXPECT_EQ(summary.copied, std::ssize(expected));
    EXPECT_EQ(Brief(Sorted(copy)), Brief(expected));
}

// A copy (on both databases) and a run on PostgreSQL keep the later of two visits, dates compared as
// dates, within a batch and across batches, in either order; a text that is not a date is older than
// every date. A run on the SQLite file writes the visit read last (see VisitsOfPairs).
TEST_P(Backends, TheLaterVisitIsTheLaterDate) {
    // Earlier, later.
    const std::pair<std::string, std::string> cases[] = {{"12/31/2025 23:00:00", "01/02/2026 10:00:00"},
                                                         {"01/02/2026 10:00:00\r", "01/02/2026 10:00:01"},
                                                         {"2025-12-31 23:00:00", "2026-01-02 10:00:00"},
                                                         {"no date", "01/01/1999 00:00:00"},
                                                         {"", "a"}};
    std::vector<Row> expected;
    int pair = 0;
    for (const auto& [earlier, later] : cases) {
        for (const bool laterFirst : {false, true}) {
            for (const bool oneBatch : {true, false}) {
                const std::string copied = "C" + std::to_string(pair), run = "R" + std::to_string(pair++);
                const std::string& first = laterFirst ? later : earlier;
                const std::string& second = laterFirst ? earlier : later;
                db.MergeRow({copied, copied, "1.1.1.1", first, false});
                db.RecordVisit(run, "1.1.1.1", first);
                if (!oneBatch) db.Commit();
                db.MergeRow({copied, copied, "1.1.1.1", second, false});
                db.RecordVisit(run, "1.1.1.1", second);
                expected.push_back({copied, copied, "1.1.1.1", later, "False"});
                expected.push_back(
                    {run, run, "1.1.1.1", GetParam() == Backend::Postgres ? later : second, "False"});
            }
        }
    }
    db.Commit();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(db), expected);
}

TEST_F(Database, FieldsByNameNullsAndMissingColumns) {
    db.RecordVisit("Ace", "1.1.1.1", "d");
    Recordset rs =
        db.OpenRecordset(CustomQuery("SELECT PlayerName, NULL AS IP, Ref, Ref + 0 AS n FROM Names"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Field("playername"), "Ace");
    EXPECT_TRUE(rs.HasField("IP"));
    EXPECT_EQ(rs.Field("IP"), std::nullopt);
    EXPECT_FALSE(rs.HasField("LastVisit"));
    EXPECT_EQ(rs.Field("LastVisit"), std::nullopt);
    EXPECT_EQ(rs.Field("Ref"), "False");
    EXPECT_EQ(rs.Field("n"), "0"); // an expression is not a BOOLEAN column
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
}

TEST_P(Backends, BadQueriesThrow) {
    for (const char* sql :
         {"SELEC * FROM Names", "SELECT * FROM Nothing", "", "SELECT 1; SELECT 2", "ROLLBACK",
          "SELECT kept_address('1.1.1.1', 1)", "SELECT kept_address('1.1.1.1', NULL)"}) { // no filter bound
        const std::string why = Failure([&] { db.OpenRecordset(CustomQuery(sql)); });
        EXPECT_TRUE(!why.empty() && why.back() != '\n' && why.back() != ' ') << sql; // one clean line
    }
    EXPECT_NO_THROW(
        db.OpenRecordset(CustomQuery("SELECT * FROM Names WHERE PlayerName LIKE '*'; /* all */ -- done")));
}

TEST_P(Backends, DeleteAllRecordsWalksEveryRow) {
    EXPECT_EQ(db.DeleteAllRecords(), 0);
    for (int i = 0; i < 100; ++i)
        db.RecordVisit("N" + std::to_string(i), "1.1.1.1", "d");
    db.RecordGuid("G", "N1", "1.1.1.1", "d");
    EXPECT_EQ(db.DeleteAllRecords(), 100);
    EXPECT_EQ(db.RowCount(), 0);
    EXPECT_EQ(test::GuidsTable(db), "");  // the GUIDs seen with the names go with them
    db.RecordVisit("N1", "1.1.1.1", "d"); // the pair cache was emptied with the rows
    EXPECT_EQ(db.RowCount(), 1);
}

// A batch is seen by another program once committed; changes another program makes beside the visit
// cache are seen by the next visit (the same date is written again).
TEST_F(Database, BatchesAndChangesMadeBesideTheVisitCache) {
    db.SetCommitInterval(std::chrono::milliseconds(0));
    db.RecordVisit("Ace", "1.1.1.1", "d1");
    EXPECT_EQ(test::NamesTable(file), "");
    db.Checkpoint();
    EXPECT_EQ(test::NamesTable(file), "Ace|1.1.1.1|d1|False\n");
    other.ExecuteBeside("DELETE FROM Names");
    db.RecordVisit("Ace", "1.1.1.1", "d1");
    db.Commit();
    other.ExecuteBeside("UPDATE Names SET LastVisit = 'x'");
    db.RecordVisit("Ace", "1.1.1.1", "d1");
    db.Commit();
    EXPECT_EQ(Rows(db), (std::vector<Row>{{"Ace", "Ace", "1.1.1.1", "d1", "False"}}));
}

// The user's statements only read, as each database judges them, whatever their text looks like; a
// refused one changes nothing, not even the batch a run has open (on SQLite a transaction).
TEST_P(Backends, CustomStatementsOnlyRead) {
    db.RecordVisit("Kept", "1.1.1.1", "d1");
    db.Commit();
    db.RecordVisit("Open", "2.2.2.2", "d2");
    // Writes of every kind both databases refuse as such, then those only one of them has.
    std::vector<std::string> writes{"-- x\nROLLBACK"};
    writes.insert(writes.end(),
                  {"DROP TABLE Names", "DELETE FROM Names", "delete from Names returning *",
                   "UPDATE Names SET Ref = Yes", "INSERT INTO Names (PlayerName, IP) VALUES ('x', 'y')",
                   "CREATE TABLE T(x TEXT)", "CREATE TEMP TABLE T AS SELECT * FROM Names", "/**/ROLLBACK",
                   "/**/BEGIN", "COMMIT", "SAVEPOINT s", "ANALYZE", "VACUUM"});
    if (GetParam() == Backend::Sqlite)
        writes.insert(writes.end(),
                      {"ATTACH DATABASE 'other.db' AS other", "DETACH DATABASE temp",
                       "PRAGMA user_version = 7", "PRAGMA journal_mode = DELETE", "PRAGMA journal_mode",
                       "SELECT load_extension('libm.so.6')", "VACUUM INTO 'copy.db'", "REINDEX"});
    else
        writes.insert(writes.end(), {"WITH d AS (DELETE FROM Names RETURNING *) SELECT * FROM d",
                                     "SELECT * FROM Names FOR UPDATE", "SET TRANSACTION READ WRITE",
                                     "DEALLOCATE ALL", "COPY Names TO STDOUT"});
    for (const std::string& sql : writes) {
        const std::string why = Failure([&] { db.OpenRecordset(CustomQuery(sql)); });
        EXPECT_NE(why.find("only reads the database"), std::string::npos) << sql << ": " << why;
    }
    for (const char* sql : {"SELECT 1; DELETE FROM Names", "SELECT 1; COMMIT"}) // refused for any reason
        EXPECT_NE(Failure([&] { db.OpenRecordset(CustomQuery(sql)); }), "") << sql;
    EXPECT_EQ(Rows(db, CustomQuery("/* reads */ SELECT * FROM Names WHERE Ref = No ORDER BY PlayerName")),
              (std::vector<Row>{{"Kept", "Kept", "1.1.1.1", "d1", "False"},
                                {"Open", "Open", "2.2.2.2", "d2", "False"}}));
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Rows(db, CustomQuery("PRAGMA table_info(Names)")).size(), 5u);
    }
    db.RecordVisit("Later", "3.3.3.3", "d3");
    db.Close();
    NamesDatabase again;
    again.Open(where.location());
    EXPECT_EQ(Sorted(again).size(), 3u);
}

TEST_P(Backends, CursorsOfAClosedDatabaseReachTheirEnd) {
    for (int i = 0; i < 3; ++i)
        db.RecordVisit("N" + std::to_string(i), "1.1.1.1", "d");
    Recordset rs = db.OpenRecordset(AllNamesQuery());
    ASSERT_FALSE(rs.Eof());
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(db.RecordVisit("x", "y", "z"), DatabaseError);
    NamesDatabase again;
    again.Open(where.location());
    EXPECT_EQ(again.RowCount(), 3); // closing committed the batch
}

TEST(PostgresConnection, ALostConnectionFailsWithItsReasonAndTheNextWriteReconnects) {
    test::PgTestDatabase server;
    NamesDatabase db;
    db.Open(ParseDatabaseLocation(server.location(), {}));
    db.RecordVisit("Ace", "1.1.1.1", "d1");
    db.Commit();
    server.TerminateConnections();
    db.RecordVisit("Bob", "1.1.1.2", "d1");
    EXPECT_NE(Failure([&] { db.Commit(); }).find("lost the connection to the PostgreSQL server"),
              std::string::npos);
    db.RecordVisit("Cid", "1.1.1.3", "d1");
    db.Commit();
    const auto rows = Sorted(db);
    ASSERT_EQ(rows.size(), 2u); // what was committed stays
    EXPECT_EQ(rows[0][0] + rows[1][0], "AceCid");
}

// A full batch goes out while the next one is gathered; each is written whole before anything else runs.
TEST(PostgresConnection, FullBatchesGoOutWhileTheNextIsGathered) {
    test::PgTestDatabase server;
    NamesDatabase db;
    db.Open(ParseDatabaseLocation(server.location(), {}));
    for (int i = 0; i < 12000; ++i)
        db.RecordVisit("P" + std::to_string(i), "10.0.0." + std::to_string(i % 7), "d" + std::to_string(i));
    db.RecordVisit("P0", "10.0.0.0", "later"); // a pair of the first batch, after that batch went out
    db.MarkReferee("P5000", "10.0.0.2");
    EXPECT_EQ(db.RowCount(), 12000);
    const auto rows =
        Sorted(db, CustomQuery("SELECT * FROM Names WHERE PlayerName IN ('P0', 'P5000', 'P11999')"));
    EXPECT_EQ(rows, (std::vector<Row>{{"P0", "P0", "10.0.0.0", "later", "False"},
                                      {"P11999", "P11999", "10.0.0.1", "d11999", "False"},
                                      {"P5000", "P5000", "10.0.0.2", "d5000", "True"}}));
}

// A batch the server refuses (for a name that is not UTF-8, which a file made by another tool may hold,
// or for a check of the table's own) is written again in parts down to single rows: every other row is
// stored, and the failure names the one row, briefly, without repeating the batch. A run's visit names
// the log line it came from: the first line of the batch that gave the refused pair, and of two refused
// pairs the one of the earlier line (not the first in the batch's order). With 10,500 rows
// the refused batch goes out while the next is gathered: its refusal is thrown by the commit, not by a
// row handed over later.
TEST(PostgresWrites, ARefusedBatchIsWrittenRowByRowAndTheFailureNamesOneRow) {
    for (const int good : {300, 10500})
        for (const bool fromLines : {false, true}) {
            SCOPED_TRACE(std::to_string(good) + (fromLines ? " from lines" : ""));
            test::PgTestDatabase server;
            NamesDatabase db;
            db.Open(ParseDatabaseLocation(server.location(), {}));
            server.Exec("ALTER TABLE Names ADD CHECK (PlayerName <> 'Refused')");
            if (!fromLines) db.MergeRow({"Bad\xFF", std::nullopt, "2.2.2.2", "d", false});
            for (int i = 0; i < good; ++i) {
                if (fromLines) db.FromLine("/logs/games.log", 1000 + 100 * i);
                db.RecordVisit("Player" + std::string(60, 'p') + std::to_string(i), "1.1.1.1", "d");
                if (fromLines && (i == 100 || i == 200)) db.RecordVisit("Refused", "4.4.4.4", "d");
                if (fromLines && i == 140)
                    db.RecordVisit("Refused", "3.3.3.3", "d"); // first in the batch's order
            }
            LogLine failedLine;
            std::string why;
            try {
                db.Commit();
            } catch (const DatabaseError& e) {
                why = e.what();
                failedLine = e.failedLine();
            }
            EXPECT_NE(why.find(fromLines ? "\"Refused" : "\"Bad"), std::string::npos) << why;
            EXPECT_EQ(why.find("Player"), std::string::npos) << why;
            EXPECT_LT(why.size(), 400u) << why;
            EXPECT_EQ(failedLine.log, fromLines ? "/logs/games.log" : "");
            EXPECT_EQ(failedLine.position, fromLines ? 1000 + 100 * 100 : 0);
            EXPECT_EQ(why.find("4.4.4.4") != std::string::npos, fromLines) << why;
            EXPECT_EQ(db.RowCount(), good);
        }
}

// The same for the GUIDs gathered beside the visits: the rows not refused are written, and the refusal
// names the refused row and its line.
TEST(PostgresWrites, ARefusedGuidIsNamedByItsLine) {
    test::PgTestDatabase server;
    NamesDatabase db;
    db.Open(ParseDatabaseLocation(server.location(), {}));
    server.Exec("ALTER TABLE Guids ADD CHECK (Guid <> 'REFUSED')");
    for (int i = 0; i < 300; ++i) {
        db.FromLine("/logs/urt.log", 500 + 10 * i);
        db.RecordGuid(i == 120 ? "REFUSED" : "GUID" + std::to_string(i), "Player" + std::to_string(i),
                      "1.1.1.1", "d");
    }
    try {
        db.Commit();
        ADD_FAILURE() << "the refused GUID was not reported";
    } catch (const DatabaseError& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("\"REFUSED\" of \"Player120\""), std::string::npos) << why;
        EXPECT_EQ(why.find("GUID1"), std::string::npos) << why;
        EXPECT_EQ(e.failedLine().log, "/logs/urt.log");
        EXPECT_EQ(e.failedLine().position, 500 + 10 * 120);
    }
    EXPECT_EQ(db.GuidCount(), 299);
}

// The letters whose lower case the C library and ICU give differently (the dotted capital I, a capital
// sigma that ends a word): a batch folds pairs as the server's unique index does, so one batch stores the
// same rows as one batch per visit.
TEST(PostgresWrites, ABatchFoldsLettersAsTheServersIndexDoes) {
    std::string dotted,
        combined; // 120 U+0130; 120 "i" and U+0307: alike once folded, past the index's prefix
    for (int i = 0; i < 120; ++i) {
        dotted += "\xC4\xB0";
        combined += "i\xCC\x87";
    }
    const std::string names[] = {
        "\xC4\xB0x", "ix", "\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82", "\xCE\xB1\xCF\x83", dotted, combined};
    std::vector<Row> tables[2];
    for (const int perVisit : {0, 1}) {
        test::PgTestDatabase server;
        NamesDatabase db;
        db.Open(ParseDatabaseLocation(server.location(), {}));
        for (const std::string& name : names) {
            db.RecordVisit(name, "1.1.1.1", "d" + name);
            if (perVisit) db.Commit();
        }
        tables[perVisit] = Sorted(db);
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0].size(), 5u); // İx, ix, ΑΣ (= ας), ασ, the two long names as one
}

// The pair index tells a folded text's length without folding it: in ICU's root lower case every
// character gives one, and U+0130 two.
TEST(PgText, OnlyTheDottedCapitalIFoldsToTwoCharacters) {
    std::vector<char32_t> longer;
    std::string text, folded;
    for (char32_t cp = 1; cp < 0x110000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        text.clear();
        folded.clear();
        AppendUtf8(text, cp);
        AppendServerFold(folded, text);
        std::size_t characters = 0;
        for (std::size_t pos = 0; pos < folded.size(); ++characters)
            NextCodePoint(folded, pos);
        if (characters != 1) longer.push_back(cp);
    }
    EXPECT_EQ(longer, std::vector<char32_t>{0x130});
}

// With the grants the README gives, a writer writes (as a run and a follower do) and a reader searches
// and is refused a write with a message that says why; neither may create anything. A database made
// by the previous version (indexes on the whole folded texts) keeps working for both, and its owner
// moves it to the bounded index, after which names past the index row limit are stored.
TEST(PostgresRoles, AWriterWritesAndAReaderSearchesWithTheDocumentedGrants) {
    for (const bool previousVersion : {false, true}) {
        SCOPED_TRACE(previousVersion);
        test::PgTestDatabase server;
        const auto at = [](const std::string& text) { return ParseDatabaseLocation(text, {}); };
        if (previousVersion) {
            server.Exec(
                "CREATE TABLE Names(PlayerName TEXT COLLATE \"C\", StrippedName TEXT COLLATE \"C\", "
                "IP TEXT COLLATE \"C\", LastVisit TEXT COLLATE \"C\", Ref BOOLEAN NOT NULL DEFAULT false);"
                "CREATE FUNCTION corvanth_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                "PARALLEL SAFE AS $f$ SELECT lower($1 COLLATE \"und-x-icu\") $f$;"
                "CREATE UNIQUE INDEX NamesPair ON Names(corvanth_fold(PlayerName), corvanth_fold(IP));"
                "CREATE INDEX NamesIP ON Names(corvanth_fold(IP));"
                "INSERT INTO Names VALUES ('Ace', 'Ace', '1.1.1.1', '01/01/2020 00:00:00', false);");
        } else {
            NamesDatabase owner;
            owner.Open(at(server.location()));
            owner.RecordVisit("Ace", "1.1.1.1", "01/01/2020 00:00:00");
        }
        const std::string writer = server.Role(
            "writer",
            "GRANT USAGE ON SCHEMA public TO ROLE; GRANT SELECT, INSERT, UPDATE, DELETE ON Names TO ROLE");
        const std::string reader =
            server.Role("reader", "GRANT USAGE ON SCHEMA public TO ROLE; GRANT SELECT ON Names TO ROLE");
        NamesDatabase w;
        w.Open(at(writer));
        w.RecordVisit("ACE", "1.1.1.1", "01/02/2020 00:00:00");
        w.RecordVisit("Bob", "2.2.2.2", "01/03/2020 00:00:00");
        w.MarkReferee("bob", "2.2.2.2");
        w.Commit();
        const std::vector<Row> rows{{"Ace", "Ace", "1.1.1.1", "01/02/2020 00:00:00", "False"},
                                    {"Bob", "Bob", "2.2.2.2", "01/03/2020 00:00:00", "True"}};
        NamesDatabase r;
        r.Open(at(reader));
        EXPECT_EQ(Sorted(r), rows);
        EXPECT_EQ(Sorted(r, IpSearchQuery("2.2.2.2")), std::vector<Row>{rows[1]});
        r.RecordVisit("Cid", "3.3.3.3", "d");
        EXPECT_NE(Failure([&] { r.Commit(); }).find("may not write the names table"), std::string::npos);
        NamesDatabase owner;
        owner.Open(at(server.location()));
        owner.RecordVisit(std::string(2800, 'n'), "1.1.1.1", "d");
        owner.Commit();
        w.RecordVisit("ace", "1.1.1.1", "01/04/2020 00:00:00");
        w.Commit();
        EXPECT_EQ(Sorted(r, IpSearchQuery("1.1.1.1")).size(), 2u);
    }
}

TEST(DatabaseFiles, AFileThatIsNotADatabaseIsRefused) {
    TempFolder dir;
    dir.write("IPLogging.mdb", std::string(4096, 'x'));
    NamesDatabase db;
    EXPECT_NE(Failure([&] { db.Open(dir.file("IPLogging.mdb")); }).find("not a database"), std::string::npos);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(dir.read("IPLogging.mdb"), std::string(4096, 'x'));
}

TEST(SqlDialect, YesAndNoOutsideQuotes) {
    EXPECT_EQ(TranslateQuery("SELECT * FROM Names WHERE Ref = Yes;"), "SELECT * FROM Names WHERE Ref = 1;");
    EXPECT_EQ(TranslateQuery("WHERE Ref=no AND x='Yes' AND \"No\"=1 -- yes\n"),
              "WHERE Ref=0 AND x='Yes' AND \"No\"=1 -- yes\n");
    EXPECT_EQ(TranslateQuery("SELECT [Yes], t.No, Yesterday, /* no */ NO"),
              "SELECT [Yes], t.No, Yesterday, /* no */ 0");
    EXPECT_EQ(TranslateQuery("x = 'it''s yes'"), "x = 'it''s yes'");
    EXPECT_EQ(TranslateQuery("SELECT 1 AS zNo, 2 AS ZYes, 3 AS _no"), "SELECT 1 AS zNo, 2 AS ZYes, 3 AS _no");
    EXPECT_EQ(TranslateQuery("SELECT $$yes$$, $t$ no $t$, `no`, ?1, $2 WHERE x = yes /* no",
                             BooleanWords::Literals),
              "SELECT $$yes$$, $t$ no $t$, `no`, ?1, $2 WHERE x = true /* no");
}

// Every letter's case is ignored by the pair look-up (visits and referee marks), also on a Names table made
// by another tool without COLLATE NOCASE, both while the whole table fits the visit cache and when pairs
// are looked up one by one.
TEST_F(Database, PairLookUpIgnoresCaseWhateverTheDeclaredCollation) {
    db.Close();
    for (const int fillerRows : {1, 100001}) {
        SCOPED_TRACE(fillerRows);
        other.ExecuteBeside(
            "DROP TABLE Names; CREATE TABLE Names(PlayerName TEXT, StrippedName TEXT, IP TEXT, "
            "LastVisit TEXT, Ref BOOLEAN NOT NULL DEFAULT 0);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(fillerRows) +
            ") INSERT INTO Names(PlayerName, StrippedName, IP, LastVisit) SELECT 'f' || i, 'f' || i, "
            "'ip', 'd' FROM n; INSERT INTO Names(PlayerName, StrippedName, IP, LastVisit) VALUES "
            "('Bob', 'Bob', 'host.Example', 'd0'), ('\xC3\x84rger', '\xC3\x84rger', 'host.Example', "
            "'d0');");
        NamesDatabase again;
        again.Open(file);
        again.RecordVisit("bob", "HOST.example", "d2");
        again.RecordVisit("\xC3\xA4RGER", "HOST.example", "d4"); // äRGER
        again.MarkReferee("BOB", "host.example");
        again.MarkReferee("\xC3\xA4rger", "HOST.EXAMPLE"); // ärger
        again.Commit();
        EXPECT_EQ(Rows(again, CustomQuery("SELECT * FROM Names WHERE LastVisit <> 'd' ORDER BY rowid")),
                  (std::vector<Row>{{"Bob", "Bob", "host.Example", "d2", "True"},
                                    {"\xC3\x84rger", "\xC3\x84rger", "host.Example", "d4", "True"}}));
    }
    other.ExecuteBeside(
        "DROP TABLE Guids;"); // a file older than table Guids is still read as a copy's source
    NamesDatabase source;
    source.Open(ParseDatabaseLocation(file, {}), IfMissing::Refuse);
    EXPECT_EQ(source.RowCount(), 100003);
}

TEST(DatabaseLocations, TextsNameAFileOrAServer) {
    using Kind = DatabaseLocation::Kind;
    const struct {
        std::string text;
        DatabaseLocation expected;
    } cases[] = {{"", {Kind::SqliteFile, "/data/IPLogging.mdb"}},
                 {"sqlite:", {Kind::SqliteFile, "/data/IPLogging.mdb"}},
                 {"sqlite:/srv/names.db", {Kind::SqliteFile, "/srv/names.db"}},
                 {"names.db", {Kind::SqliteFile, "names.db"}},
                 {"/tmp/a=b.db", {Kind::SqliteFile, "/tmp/a=b.db"}},
                 {"postgresql://admin@db.example/corvanth",
                  {Kind::PostgreSql, "postgresql://admin@db.example/corvanth"}},
                 {"postgres://db.example", {Kind::PostgreSql, "postgres://db.example"}},
                 {"host=/tmp dbname=corvanth", {Kind::PostgreSql, "host=/tmp dbname=corvanth"}},
                 {" dbname = corvanth", {Kind::PostgreSql, " dbname = corvanth"}}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDatabaseLocation(c.text, "/data/IPLogging.mdb"), c.expected) << c.text;
}

// A secret in a PostgreSQL text, however libpq lets it be spelt, is refused on the command line and in
// the settings, and allowed from the environment; a text libpq cannot read is refused from anywhere,
// without repeating it.
TEST(DatabaseLocations, SecretsStayOffTheCommandLineAndOutOfTheSettings) {
    const auto line = LocationSource::CommandLine, settings = LocationSource::SettingsFile,
               environment = LocationSource::Environment;
    const struct {
        const char* text;
        LocationSource source;
        const char* says; // nullptr when the text may be used
    } cases[] = {
        {"host=/tmp dbname=corvanth", line, nullptr},
        {"postgresql://quake@db.example:5432/corvanth?sslmode=require", settings, nullptr},
        {"sqlite:/srv/password=hunter2.db", line, nullptr},
        {"host=/tmp password=hunter2", line, "~/.pgpass"},
        {" password = 'hun ter2' dbname=x", settings, "~/.pgpass"},
        {"host=/tmp sslpassword=hunter2", settings, "sslpassword"},
        {"postgresql://quake:hunter2@db.example/corvanth", line, "CORVANTH_DATABASE"},
        {"postgres://db.example/corvanth?sslmode=disable&sslpassword=hunter2", line, "sslpassword"},
        {"postgresql://db.example/corvanth?sslmode=disable&pass%77ord=hunter2", settings, "password"},
        {"postgresql://quake:hunter2@db.example/corvanth", environment, nullptr},
        {"host=/tmp password=hunter2", environment, nullptr},
        {"postgresql://quake:hunter2@[::1", environment, "cannot be read"},
        {"host=/tmp password='hunter2", line, "cannot be read"},
    };
    for (const auto& c : cases) {
        const auto refusal = LocationRefusal(ParseDatabaseLocation(c.text, "/data/IPLogging.mdb"), c.source);
        EXPECT_EQ(refusal.has_value(), c.says != nullptr) << c.text;
        if (!refusal || !c.says) continue;
        EXPECT_NE(refusal->find(c.says), std::string::npos) << c.text << ": " << *refusal;
        EXPECT_EQ(refusal->find("hunter2"), std::string::npos) << *refusal;
    }
    NamesDatabase db; // a text libpq cannot read never reaches a connection attempt
    const std::string why =
        Failure([&] { db.Open(ParseDatabaseLocation("postgresql://quake:hunter2@[::1", {})); });
    EXPECT_EQ(why.find("hunter2"), std::string::npos) << why;
}

// One Guids row per GUID, name and address, letter case ignored (every letter); Names is untouched;
// a GUID search lists the Names rows of the pairs seen with a matching GUID; a missing table is made.
TEST_P(Backends, GuidRowsAndTheirSearch) {
    const std::string josh = "^1Jo\xC3\xB6sh", emile = "\xC3\x89mile";
    const struct {
        const char *guid, *name, *ip, *date;
    } seen[] = {{"AB12cd", "^1Jo'sh", "1.1.1.1", "d1"},
                {"ab12CD", "^1JO'SH", "1.1.1.1", "d2"},
                {"AB12CD", "\xC3\x89mile", "2.2.2.2", "d1"},
                {"AB12CD", "\xC3\xA9MILE", "2.2.2.2", "d3"},
                {"FFFF", "Other", "3.3.3.3", "d"}};
    for (const auto& s : seen) {
        db.RecordVisit(s.name, s.ip, s.date);
        db.RecordGuid(s.guid, s.name, s.ip, s.date);
    }
    db.RecordVisit("Alone", "1.1.1.1", "d");
    db.Commit();
    EXPECT_EQ(test::GuidsTable(db),
              "AB12CD|" + emile + "|2.2.2.2|d3\nAB12cd|" + josh + "|1.1.1.1|d2\nFFFF|Other|3.3.3.3|d\n");
    EXPECT_EQ(Sorted(db).size(), 4u);
    const Row joshRow{josh, "Jo\xC3\xB6sh", "1.1.1.1", "d2", "False"};
    const Row emileRow{emile, emile, "2.2.2.2", "d3", "False"};
    const Row other{"Other", "Other", "3.3.3.3", "d", "False"};
    const std::vector<std::pair<const char*, std::vector<Row>>> searches{{"ab12cd", {joshRow, emileRow}},
                                                                         {"A*", {joshRow, emileRow}},
                                                                         {"*", {joshRow, emileRow, other}},
                                                                         {"ffff", {other}},
                                                                         {"AB12", {}}};
    for (const auto& [pattern, rows] : searches)
        EXPECT_EQ(Sorted(db, GuidSearchQuery(pattern)), ByNameAndAddress(rows)) << pattern;
    // A copy to the other kind of database and back merges the rows (letter case ignored, the later date).
    const test::BackendLocation there = otherKind();
    NamesDatabase copy;
    copy.Open(there.location());
    copy.RecordGuid("ab12cd", "^1jo'SH", "1.1.1.1", "01/02/2026 10:00:00");
    copy.RecordGuid("ffff", "OTHER", "3.3.3.3", "");
    copy.Commit();
    EXPECT_EQ(CopyNames(db, copy, quiet).guids, 3);
    EXPECT_EQ(CopyNames(copy, db, quiet).guids, 3);
    EXPECT_EQ(test::GuidsTable(db), "AB12CD|" + emile + "|2.2.2.2|d3\nAB12cd|" + josh +
                                        "|1.1.1.1|01/02/2026 10:00:00\nFFFF|Other|3.3.3.3|d\n");
    where.ExecuteBeside("DROP TABLE Guids");
    db.Close();
    db.Open(where.location());
    db.RecordGuid("G", "Ann", "4.4.4.4", "d");
    // Texts copied from another database may hold any character, a separator or a length included.
    db.RecordGuid("X", "y\n1:z", "9.9.9.9", "d");
    db.RecordGuid("X\n5:y", "z", "9.9.9.9", "d");
    db.Commit();
    EXPECT_EQ(test::GuidsTable(db), "G|Ann|4.4.4.4|d\nX\n5:y|z|9.9.9.9|d\nX|y\n1:z|9.9.9.9|d\n");
}
