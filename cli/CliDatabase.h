#pragma once

#include "CliCommand.h"

#include "journal/PgJobStore.h"

#include <memory>
#include <optional>

class CliArgs;

// The job database the gateway commands share (`--db URL`): its option, its exit statuses and its opening.
namespace CliDatabase {

inline const CliOption kOption{QStringLiteral("db"), QStringLiteral("URL"),
                               QStringLiteral("The job database: postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE, "
                                              "or postgresql://USER@/DATABASE?host=/socket/folder.")};
// Exit statuses besides the usual ones: the server could not be reached (or has no such database), it refused
// the login, or it holds jobs of another schema version.
enum Exit { kExitUnreachable = 3, kExitLoginRefused = 4, kExitSchemaVersion = 5 };
inline const QString kExitHelp = QStringLiteral(
    "Exit status 3: the database could not be reached; 4: it refused the login; 5: it holds jobs of another "
    "version of this program. A wrong URL is a usage error (2).");

// Opens the store named by --db; on failure the message is printed and the exit status returned.
std::optional<int> Open(const CliArgs& a, const QString& command, const PgJobStore::Options& options,
                        std::unique_ptr<PgJobStore>* store);

// --job ID: a positive number, or nullopt after printing the usage error (exit status in *exit).
std::optional<qint64> JobId(const CliArgs& a, const QString& command, int* exit);

} // namespace CliDatabase
