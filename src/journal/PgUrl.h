#pragma once

#include <QString>

#include <optional>

// Where a PostgreSQL job database is and who logs in, read from a URL as the command line takes it:
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
//   postgresql://USER@/DATABASE?host=/run/folder   (a Unix socket in that folder; the host may also be given
//                                                    percent-encoded in place: postgresql://USER@%2Frun%2Ffolder/DB)
// "postgres://" is taken as well. Percent-encoded characters are decoded in every part.
struct PgUrl {
    QString host; // a host name or address, or an absolute folder holding the server's Unix socket
    int port = 5432;
    QString user;
    QString password;
    QString database;

    bool IsSocketFolder() const { return host.startsWith(QLatin1Char('/')); }
    // The URL again without its password, for messages.
    QString Display() const;

    // nullopt with the reason for anything else (no scheme, no database, a port that is no number, ...).
    static std::optional<PgUrl> Parse(const QString& text, QString* error);
};
