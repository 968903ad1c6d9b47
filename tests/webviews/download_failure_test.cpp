/*
 * Maps download failures to short reason names from three sources: the engine's failure kind with
 * its message text, an OS errno, and an "(os error N)" number found in a message. Message text is
 * read only for Destination failures. Those texts are matched against known error phrases, which
 * may be given in the system's language.
 */
#include "webviews/download_failure.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using namespace kiv::webviews;

// Other failures keep "failed" even when the message names a full disk. "Is a directory" is a
// Destination failure that matches no known phrase, so it also falls back to "failed".
TEST(DownloadFailure, ReasonsOfTheEngine) {
    const struct {
        EngineFailure kind;
        const char* message;
        const char* reason;
    } cases[] = {
        {EngineFailure::Cancelled, "User cancelled the download", "cancelled"},
        {EngineFailure::Network, "Connection terminated unexpectedly", "connection-lost"},
        {EngineFailure::Destination, "Error writing to file: No space left on device", "disk-full"},
        {EngineFailure::Destination, "Error writing to file: Disk quota exceeded", "disk-full"},
        {EngineFailure::Destination,
         "Error opening file \u201c/home/u/Downloads/a.bin\u201d: Read-only file system",
         "no-permission"},
        {EngineFailure::Destination, "Error opening file \u201c/x\u201d: Permission denied",
         "no-permission"},
        {EngineFailure::Destination, "Error opening file: Is a directory", "failed"},
        {EngineFailure::Other, "No space left on device", "failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_name(failure_of_engine(c.kind, c.message)), c.reason) << c.message;
}

TEST(DownloadFailure, TheSystemsOwnLanguage) {
    // The localised phrases let messages written in the user's language be classified the same way
    // as the English ones above.
    LocalisedErrors ru{"На устройстве не осталось свободного места", "Превышена дисковая квота",
                       "Отказано в доступе", "Операция не позволена",
                       "Файловая система доступна только для чтения"};
    // The localised disk-full phrase appears inside a longer message, so a substring is enough to
    // match.
    EXPECT_EQ(failure_of_engine(EngineFailure::Destination,
                                "Ошибка записи в файл: На устройстве не осталось свободного места",
                                ru),
              DownloadFailure::DiskFull);
    EXPECT_EQ(failure_of_engine(EngineFailure::Destination,
                                "Ошибка открытия файла: Отказано в доступе", ru),
              DownloadFailure::NoPermission);
    // An empty localised text matches nothing.
    EXPECT_EQ(failure_of_engine(EngineFailure::Destination, "anything", {}),
              DownloadFailure::Other);
}

TEST(DownloadFailure, SystemErrors) {
    // Disk quota counts as a full disk. A read-only file system counts as missing permission.
    EXPECT_EQ(failure_of_os_error(ENOSPC), DownloadFailure::DiskFull);
    EXPECT_EQ(failure_of_os_error(EDQUOT), DownloadFailure::DiskFull);
    EXPECT_EQ(failure_of_os_error(EACCES), DownloadFailure::NoPermission);
    EXPECT_EQ(failure_of_os_error(EROFS), DownloadFailure::NoPermission);
    // Any other errno, such as EIO, stays Other.
    EXPECT_EQ(failure_of_os_error(EIO), DownloadFailure::Other);

    EXPECT_EQ(os_error_in("/d/a.bin: Read-only file system (os error 30)"), 30);
    EXPECT_EQ(os_error_in("Permission denied (os error 13)"), 13);
    // When several "(os error N)" groups appear, the last one wins: 13 and then 2 gives 2.
    EXPECT_EQ(os_error_in("no download folder /d: x (os error 13) (os error 2)"), 2);
    EXPECT_EQ(os_error_in("every numbered name is taken"), std::nullopt);
    // An empty number or a missing closing parenthesis gives no errno at all.
    EXPECT_EQ(os_error_in("(os error )"), std::nullopt);
    EXPECT_EQ(os_error_in("(os error 12"), std::nullopt);
}

} // namespace
