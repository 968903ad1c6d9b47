#include "shell/stored_database.hpp"

#include <sqlite3.h>

#include <memory>
#include <system_error>

namespace kiv::shell {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// Another process may be writing it (the engine of a run that is just ending): a moment's
// wait, then it counts as not to be told.
constexpr int kBusyWaitMs = 1000;

std::expected<Db, int> open(const std::filesystem::path& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        return std::unexpected(rc);
    sqlite3_busy_timeout(db.get(), kBusyWaitMs);
    return db;
}

DatabaseState state_of_error(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseState::Unreadable;
    default:
        return DatabaseState::Unknown;
    }
}

// The first column of each row of sql, run to its end; the last row's text and the error code.
struct Outcome {
    int rc = SQLITE_OK;
    std::string first;
    long long number = 0;
};

Outcome run(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    Outcome out;
    out.rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (out.rc != SQLITE_OK)
        return out;
    bool first = true;
    while ((out.rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!first)
            continue;
        first = false;
        if (auto* text = sqlite3_column_text(statement.get(), 0))
            out.first = reinterpret_cast<const char*>(text);
        out.number = sqlite3_column_int64(statement.get(), 0);
    }
    if (out.rc == SQLITE_DONE)
        out.rc = SQLITE_OK;
    return out;
}

std::string message(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

} // namespace

DatabaseState database_state(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return ec ? DatabaseState::Unknown : DatabaseState::Missing;
    auto db = open(path, SQLITE_OPEN_READONLY);
    if (!db)
        return state_of_error(db.error());
    // Damage shows in the check's rows, or as the error of reading the file at all.
    Outcome check = run(db->get(), "PRAGMA quick_check");
    if (check.rc != SQLITE_OK)
        return state_of_error(check.rc);
    if (check.first != "ok")
        return DatabaseState::Unreadable;
    Outcome rows = run(db->get(), "SELECT count(*) FROM ItemTable");
    if (rows.rc == SQLITE_ERROR)
        return DatabaseState::Empty; // no such table
    if (rows.rc != SQLITE_OK)
        return state_of_error(rows.rc);
    return rows.number > 0 ? DatabaseState::Good : DatabaseState::Empty;
}

std::expected<void, std::string> copy_database(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    if (ec)
        return std::unexpected(ec.message());
    auto source = open(from, SQLITE_OPEN_READONLY);
    if (!source)
        return std::unexpected(message(nullptr, source.error()));
    auto temp = to;
    temp += ".kiv-new";
    std::filesystem::remove(temp, ec);
    auto target = open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!target)
        return std::unexpected(message(nullptr, target.error()));

    auto fail = [&](std::string why) -> std::expected<void, std::string> {
        target->reset();
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        std::filesystem::remove(temp.string() + "-journal", ignored);
        return std::unexpected(std::move(why));
    };
    sqlite3_backup* backup = sqlite3_backup_init(target->get(), "main", source->get(), "main");
    if (!backup)
        return fail(message(target->get(), SQLITE_ERROR));
    int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return fail(sqlite3_errstr(rc));
    // The copy is one file: the engine, opening it, turns its log back on by itself.
    if (Outcome mode = run(target->get(), "PRAGMA journal_mode=DELETE"); mode.rc != SQLITE_OK)
        return fail(message(target->get(), mode.rc));
    target->reset();
    std::filesystem::rename(temp, to, ec);
    if (ec)
        return fail(ec.message());
    return {};
}

} // namespace kiv::shell
