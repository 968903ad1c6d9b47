/*
 * Exercises recovery of the interface's local-storage database. database_state sorts a file as
 * missing, empty, good or unreadable; copy_database folds a write-ahead log into a single file;
 * InterfaceStorage::prepare keeps a last good copy inside the data folder and restores it when the
 * live file is gone, empty or damaged. EngineDb writes databases in the engine's table layout and
 * log mode, and seed uses it to leave a data folder as a killed engine would, with the records
 * only in the log. records and files_under read results back as maps, so each check compares whole
 * contents.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

#include "shell/interface_storage.hpp"
#include "shell/stored_database.hpp"
#include "tests/shell/plugins/minisign_tool.hpp"

namespace {

namespace fs = std::filesystem;
using kiv::shell::copy_database;
using kiv::shell::database_state;
using kiv::shell::DatabaseState;
using kiv::shell::InterfaceStorage;
using kiv::shell::StorageProblem;
using kiv::test::read_file;
using kiv::test::TempDir;
using kiv::test::write_file;

// Where the engine keeps the interface origin's records under its data folder.
fs::path kLastGood() {
    // Folder, relative to a data folder, where prepare keeps its last good copies; kRel is
    // appended beneath it.
    return kiv::shell::kLastGoodFolder;
}

// The origin's database, relative to a data folder.
const fs::path kRel = fs::path("storage") / "AbC" / "AbC" / "LocalStorage" / "localstorage.sqlite3";

// A database laid out as the engine lays out its own, in its write-ahead log mode.
class EngineDb {
  public:
    // Parent folders are made first, since SQLite creates the database file but not the folders
    // above it.
    explicit EngineDb(const fs::path& path) {
        fs::create_directories(path.parent_path());
        sqlite3_open(path.c_str(), &m_db);
        exec("PRAGMA journal_mode=WAL");
        // Records stay in the log, as they do while the engine runs.
        exec("PRAGMA wal_autocheckpoint=0");
        // key is UNIQUE with REPLACE on conflict, so putting a key again overwrites its value.
        exec("CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE PRIMARY "
             "KEY NOT NULL ON CONFLICT FAIL, value BLOB NOT NULL ON CONFLICT FAIL)");
    }
    // Closing the last connection checkpoints the log into the main file and removes it, which is
    // why seed copies the files before this runs.
    ~EngineDb() { sqlite3_close(m_db); }
    // The value is bound as a blob of its exact length, so bytes after a NUL survive;
    // SQLITE_TRANSIENT has SQLite copy both strings before the call returns.
    void put(const std::string& key, const std::string& value) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    void exec(const char* sql) {
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

  private:
    sqlite3* m_db = nullptr;
};

// Key to value for each row of ItemTable, opened read-only. A missing file, a failed open or a
// missing table gives an empty map; the handle is closed even when opening failed, since SQLite
// can hand one back then.
std::map<std::string, std::string> records(const fs::path& path) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &s, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
                    std::string(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                                sqlite3_column_bytes(s, 1));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

const std::map<std::string, std::string> kSeeded = {{"kiv-bookmarks", "B"}, {"kiv-state", "T"}};

// A data folder as the engine leaves it when the program is killed: records in the log, the
// salt and origin files beside.
void seed(const fs::path& data, const fs::path& rel = kRel,
          const std::map<std::string, std::string>& seeded = kSeeded) {
    // While the connection is open the main file lacks the records and the log holds them; both
    // are copied then and renamed back after close, leaving records only in -wal and no -shm.
    const fs::path db = data / rel;
    {
        EngineDb engine(db);
        for (const auto& [k, v] : seeded)
            engine.put(k, v);
        // The files as they stand now, before closing checkpoints the log away.
        fs::copy_file(db, db.string() + ".killed");
        fs::copy_file(db.string() + "-wal", db.string() + "-wal.killed");
    }
    fs::rename(db.string() + ".killed", db);
    fs::rename(db.string() + "-wal.killed", db.string() + "-wal");
    write_file(data / "storage" / "salt", "saltsalt");
    // origin goes two levels above the LocalStorage folder, in storage/AbC/AbC for kRel.
    write_file(data / rel.parent_path().parent_path() / "origin", "kivapp://app");
}

// Every file under root, with its bytes.
std::map<fs::path, std::string> files_under(const fs::path& root) {
    // Keys are paths relative to root and only regular files are listed, so two maps compare names
    // and bytes but not empty folders.
    std::map<fs::path, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root)] = read_file(e.path());
    return out;
}

// Walks one path through each state: no file is Missing; zero bytes, and also a database with its
// table but no rows, are Empty; 8192 x bytes are Unreadable; a row still only in an open writer's
// log is Good.
TEST(StoredDatabase, StatesAsTheyStandOnDisk) {
    TempDir dir;
    const fs::path db = dir.path() / "a.sqlite3";
    EXPECT_EQ(database_state(db), DatabaseState::Missing);
    write_file(db, "");
    EXPECT_EQ(database_state(db), DatabaseState::Empty);
    write_file(db, std::string(8192, 'x'));
    EXPECT_EQ(database_state(db), DatabaseState::Unreadable);
    fs::remove(db);
    { EngineDb engine(db); }
    EXPECT_EQ(database_state(db), DatabaseState::Empty);
    {
        EngineDb engine(db);
        engine.put("k", "v");
        // Read while its records are still only in the log of a running writer.
        EXPECT_EQ(database_state(db), DatabaseState::Good);
    }
    // A damaged page: the check finds it, and the engine would remove the file.
    std::string bytes = read_file(db);
    // Overwrites the second 4096-byte page after its first 16 bytes, leaving the first page, and
    // so the header, untouched.
    for (std::size_t i = 4096 + 16; i < 8192; ++i)
        bytes[i] = static_cast<char>(0xA5);
    write_file(db, bytes);
    EXPECT_EQ(database_state(db), DatabaseState::Unreadable);
}

// seed leaves the records only in the log; the copy must hold them in its main file, with no -wal
// beside it.
TEST(StoredDatabase, ACopyHoldsTheLogsRecordsInOneFile) {
    TempDir dir;
    seed(dir.path());
    ASSERT_TRUE(fs::exists(dir.path() / (kRel.string() + "-wal")));
    const fs::path copy = dir.path() / "copy" / "db.sqlite3";
    auto made = copy_database(dir.path() / kRel, copy);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(records(copy), kSeeded);
    EXPECT_FALSE(fs::exists(copy.string() + "-wal"));
    EXPECT_EQ(database_state(copy), DatabaseState::Good);
}

// One way the live database can be found at start: a name for the trace, the change made to the
// file, and whether prepare should keep the damaged file aside.
struct Damage {
    const char* name;
    void (*apply)(const fs::path& db);
    bool set_aside;
};

// Only the overwritten file is unreadable and so set aside; a removed file, or a readable one
// without rows, is simply replaced from the copy.
const Damage kDamages[] = {
    {"removed by the engine at close, with its log",
     [](const fs::path& db) {
         fs::remove(db);
         fs::remove(db.string() + "-wal");
         fs::remove(db.string() + "-shm");
     },
     false},
    {"overwritten with something else",
     [](const fs::path& db) {
         fs::remove(db.string() + "-wal");
         write_file(db, std::string(4096, '\x5a'));
     },
     true},
    {"emptied, its table left",
     [](const fs::path& db) {
         fs::remove(db);
         fs::remove(db.string() + "-wal");
         // The constructor makes a new file with the table and no rows; the destructor closes it
         // as the lambda ends.
         EngineDb engine(db);
     },
     false},
};

// A first prepare on a seeded folder reports no problem, works in place and makes the last good
// copy without altering the live database. After each damage a second prepare must bring back the
// seeded records and set aside exactly one file, holding the damaged bytes, only where set_aside
// says so.
TEST(InterfaceStorage, AWritableFolderKeepsTheLastGoodStartAndPutsItBack) {
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        TempDir dir;
        const fs::path data = dir.path() / "interface";
        seed(data);
        {
            auto storage =
                InterfaceStorage::prepare(data, dir.path() / "cache", dir.path() / "run");
            EXPECT_EQ(storage.problem(), StorageProblem::None);
            EXPECT_EQ(storage.data(), data);
            EXPECT_EQ(storage.interface_script(), "");
        }
        EXPECT_EQ(records(data / kRel), kSeeded) << "the live database is the engine's as it was";
        EXPECT_EQ(records(data / kLastGood() / kRel), kSeeded);

        damage.apply(data / kRel);
        // A log left by the damaged one must not be replayed over the copy.
        write_file(data / (kRel.string() + "-shm"), std::string(100, 's'));
        // Empty when the damage removed the file; then nothing is expected aside.
        const std::string damaged = fs::exists(data / kRel) ? read_file(data / kRel) : "";
        InterfaceStorage::prepare(data, dir.path() / "cache", dir.path() / "run");
        EXPECT_EQ(records(data / kRel), kSeeded);
        EXPECT_EQ(database_state(data / kRel), DatabaseState::Good);
        int aside = 0;
        for (const auto& e : fs::directory_iterator((data / kRel).parent_path()))
            if (e.path().filename().string().starts_with("localstorage.sqlite3.unreadable-")) {
                ++aside;
                EXPECT_EQ(read_file(e.path()), damaged);
            }
        EXPECT_EQ(aside, damage.set_aside ? 1 : 0);
    }
}

// With no last good copy to restore from, the unreadable file leaves its path but remains the only
// file in its folder, its bytes unchanged.
TEST(InterfaceStorage, AnUnreadableDatabaseWithoutACopyIsSetAsideNotLost) {
    TempDir dir;
    const fs::path data = dir.path() / "interface";
    fs::create_directories((data / kRel).parent_path());
    write_file(data / kRel, "not a database at all, but someone's records");
    InterfaceStorage::prepare(data, dir.path() / "cache", dir.path() / "run");
    EXPECT_FALSE(fs::exists(data / kRel));
    auto left = files_under((data / kRel).parent_path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->second, "not a database at all, but someone's records");
}

// UINT64_MAX as the last argument makes prepare report DiskFull. It must then work in a folder two
// levels under run holding both databases and the salt but no last-good folder, and once the
// storage is destroyed that folder is gone and data is byte for byte as before.
TEST(InterfaceStorage, AFolderWithoutRoomIsNeverTouched) {
    TempDir dir;
    const fs::path data = dir.path() / "interface";
    // One database whose records are still in its log, and one lost since its copy was kept:
    // this run works on that copy.
    const fs::path other =
        fs::path("storage") / "Xy" / "Xy" / "LocalStorage" / "localstorage.sqlite3";
    seed(data, other, {{"x", "y"}});
    seed(data);
    // kRel now survives only as its last good copy, so its records in the run's copy can come only
    // from there, while Xy's are still only in its log.
    ASSERT_TRUE(copy_database(data / kRel, data / kLastGood() / kRel));
    fs::remove(data / kRel);
    fs::remove(data / (kRel.string() + "-wal"));
    const auto before = files_under(data);
    fs::path owned;
    {
        auto storage =
            InterfaceStorage::prepare(data, dir.path() / "cache", dir.path() / "run", UINT64_MAX);
        EXPECT_EQ(storage.problem(), StorageProblem::DiskFull);
        EXPECT_EQ(storage.interface_script(), "window.__kivStorageProblem = \"disk-full\";");
        ASSERT_FALSE(storage.data().empty());
        EXPECT_EQ(storage.data().parent_path().parent_path(), dir.path() / "run");
        EXPECT_EQ(storage.cache().parent_path(), storage.data().parent_path());
        EXPECT_EQ(records(storage.data() / kRel), kSeeded);
        EXPECT_EQ(records(storage.data() / other),
                  (std::map<std::string, std::string>{{"x", "y"}}));
        EXPECT_EQ(read_file(storage.data() / "storage" / "salt"), "saltsalt");
        EXPECT_FALSE(fs::exists(storage.data() / kLastGood()));
        // Kept so that after destruction the whole folder, cache included, can be checked as
        // removed.
        owned = storage.data().parent_path();
        // What the engine does with it in this run stays there.
        fs::remove_all(storage.data() / "storage");
    }
    EXPECT_FALSE(fs::exists(owned));
    EXPECT_EQ(files_under(data), before);
}

} // namespace
