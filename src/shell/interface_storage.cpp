#include "shell/interface_storage.hpp"

#include <glib.h>

#include <ctime>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "platform/folder_room.hpp"
#include "shell/stored_database.hpp"

namespace kiv::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseName = "localstorage.sqlite3";

void log(const std::string& line) {
    base::write_log_line("[kiv] interface storage: " + line);
}

const char* state_name(DatabaseState s) {
    switch (s) {
    case DatabaseState::Good:
        return "good";
    case DatabaseState::Missing:
        return "missing";
    case DatabaseState::Empty:
        return "empty";
    case DatabaseState::Unreadable:
        return "unreadable";
    case DatabaseState::Unknown:
        break;
    }
    return "not to be told";
}

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// The engine keeps each origin's records in storage/<origin>/<origin>/LocalStorage/; the
// databases under root, as paths relative to it.
std::set<fs::path> databases_under(const fs::path& root) {
    std::set<fs::path> out;
    std::error_code ec;
    for (const auto& top : fs::directory_iterator(root / "storage", ec)) {
        std::error_code inner;
        if (!top.is_directory(inner))
            continue;
        for (const auto& frame : fs::directory_iterator(top.path(), inner)) {
            auto db = frame.path() / "LocalStorage" / kDatabaseName;
            std::error_code e;
            if (fs::exists(db, e))
                out.insert(fs::relative(db, root, e));
        }
    }
    return out;
}

// What the engine needs beside a database to find it again: the salt its folder names are
// hashed with, and the file naming the origin. Tiny, and copied whole.
std::vector<fs::path> companions(const fs::path& db_rel) {
    // storage/<origin>/<origin>/LocalStorage/localstorage.sqlite3
    auto frame = db_rel.parent_path().parent_path();
    return {fs::path("storage") / "salt", frame / "origin"};
}

void copy_companions(const fs::path& from_root, const fs::path& to_root, const fs::path& db_rel,
                     bool only_missing) {
    for (const auto& rel : companions(db_rel)) {
        std::error_code ec;
        if (!fs::exists(from_root / rel, ec) || (only_missing && fs::exists(to_root / rel, ec)))
            continue;
        fs::create_directories((to_root / rel).parent_path(), ec);
        fs::copy_file(from_root / rel, to_root / rel, fs::copy_options::overwrite_existing, ec);
    }
}

// A journal of another database must never be replayed over the one put in its place.
void remove_journal(const fs::path& db) {
    std::error_code ec;
    fs::remove(with_suffix(db, "-wal"), ec);
    fs::remove(with_suffix(db, "-shm"), ec);
}

// An unreadable database may still hold what a person could rescue: renamed, never removed,
// so that the engine doesn't find it (and remove it).
void set_aside(const fs::path& db) {
    const std::string stamp = ".unreadable-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    fs::rename(db, with_suffix(db, stamp), ec);
    if (ec) {
        log("an unreadable " + db.string() + " could not be set aside: " + ec.message());
        return;
    }
    fs::rename(with_suffix(db, "-wal"), with_suffix(db, stamp + "-wal"), ec);
    fs::remove(with_suffix(db, "-shm"), ec);
    log("set aside the unreadable " + db.filename().string() + " as " +
        with_suffix(db, stamp).filename().string());
}

// In a folder that can be written: the copy of each good database is renewed; one that is
// missing, empty or unreadable gets its copy back.
void keep_or_restore(const fs::path& data) {
    const fs::path good_root = data / kLastGoodFolder;
    auto all = databases_under(data);
    all.merge(databases_under(good_root));
    for (const auto& rel : all) {
        const fs::path live = data / rel;
        const fs::path good = good_root / rel;
        const DatabaseState state = database_state(live);
        if (state == DatabaseState::Good) {
            if (auto kept = copy_database(live, good); !kept)
                log("no copy of " + rel.string() + " was kept: " + kept.error());
            else
                copy_companions(data, good_root, rel, false);
            continue;
        }
        if (state == DatabaseState::Unknown) {
            log(rel.string() + " can't be read now; left as it is");
            continue;
        }
        if (state == DatabaseState::Unreadable)
            set_aside(live);
        if (database_state(good) != DatabaseState::Good)
            continue;
        remove_journal(live);
        copy_companions(good_root, data, rel, true);
        if (auto back = copy_database(good, live); !back) {
            log("the copy of " + rel.string() + " could not be put back: " + back.error());
            continue;
        }
        log(rel.string() + " was " + state_name(state) +
            "; the copy of the last good start was put back");
    }
}

// Copies the engine's stored state under data into to, leaving out the index files that SQLite
// makes again for itself; the copy of the last good start stands in for a database that isn't
// good.
void copy_for_session(const fs::path& data, const fs::path& to) {
    std::error_code ec;
    const fs::path storage = data / "storage";
    for (auto it = fs::recursive_directory_iterator(storage, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e;
        const fs::path rel = fs::relative(it->path(), data, e);
        if (it->is_directory(e)) {
            fs::create_directories(to / rel, e);
        } else if (it->path().filename().string().ends_with("-shm") == false) {
            fs::create_directories((to / rel).parent_path(), e);
            fs::copy_file(it->path(), to / rel, fs::copy_options::overwrite_existing, e);
            if (e)
                log("could not copy " + rel.string() + ": " + e.message());
        }
    }
    const fs::path good_root = data / kLastGoodFolder;
    auto all = databases_under(to);
    all.merge(databases_under(good_root));
    for (const auto& rel : all) {
        const fs::path live = to / rel;
        if (database_state(live) == DatabaseState::Good)
            continue;
        // Read where it lies only as a plain file: the folder may take no writes, not even an
        // index file of SQLite's.
        const fs::path candidate = with_suffix(live, ".last-good");
        std::error_code e;
        fs::create_directories(live.parent_path(), e);
        fs::copy_file(good_root / rel, candidate, fs::copy_options::overwrite_existing, e);
        if (e || database_state(candidate) != DatabaseState::Good) {
            fs::remove(candidate, e);
            continue;
        }
        remove_journal(live);
        copy_companions(good_root, to, rel, true);
        fs::rename(candidate, live, e);
        log(rel.string() + " was not good; this run works on the copy of the last good start");
    }
}

std::string problem_text(StorageProblem p) {
    return p == StorageProblem::DiskFull ? "disk-full" : "read-only";
}

} // namespace

InterfaceStorage::InterfaceStorage(fs::path data, fs::path cache, StorageProblem problem,
                                   fs::path owned)
    : m_data(std::move(data)), m_cache(std::move(cache)), m_problem(problem),
      m_owned(std::move(owned)) {}

InterfaceStorage::InterfaceStorage(InterfaceStorage&& other) noexcept
    : m_data(std::move(other.m_data)), m_cache(std::move(other.m_cache)),
      m_problem(other.m_problem), m_owned(std::exchange(other.m_owned, {})) {}

InterfaceStorage::~InterfaceStorage() {
    if (m_owned.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_owned, ec);
}

InterfaceStorage InterfaceStorage::prepare(const fs::path& data, const fs::path& cache,
                                           const fs::path& private_root, std::uint64_t spare) {
    auto room = platform::folder_room(data, spare);
    if (!room) {
        // Nothing better is known: the engine gets the folder as it always has.
        log("can't tell whether " + data.string() + " can be written: " + room.error());
        return InterfaceStorage(data, cache, StorageProblem::None, {});
    }
    if (*room == platform::FolderRoom::Writable) {
        keep_or_restore(data);
        return InterfaceStorage(data, cache, StorageProblem::None, {});
    }

    const StorageProblem problem =
        *room == platform::FolderRoom::Full ? StorageProblem::DiskFull : StorageProblem::ReadOnly;
    log(data.string() +
        (problem == StorageProblem::DiskFull ? " is on a full disk" : " is read-only") +
        "; this run works on a copy of the stored state and keeps no changes");
    std::error_code ec;
    fs::create_directories(private_root, ec);
    std::string pattern = (private_root / "kiv-interface-XXXXXX").string();
    if (!g_mkdtemp_full(pattern.data(), 0700)) {
        log("no private copy could be made in " + private_root.string() +
            "; this run keeps its state in memory only");
        return InterfaceStorage({}, {}, problem, {});
    }
    const fs::path owned = pattern;
    copy_for_session(data, owned / "data");
    return InterfaceStorage(owned / "data", owned / "cache", problem, owned);
}

std::string InterfaceStorage::interface_script() const {
    if (m_problem == StorageProblem::None)
        return {};
    return "window.__kivStorageProblem = " + nlohmann::json(problem_text(m_problem)).dump() + ";";
}

} // namespace kiv::shell
