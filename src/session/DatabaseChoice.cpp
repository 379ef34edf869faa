#include "session/DatabaseChoice.h"

#include "app/UserSettings.h"

namespace {
// Keys of the settings file's Options group.
const QString kOn = QStringLiteral("SendThroughDatabase");
const QString kUrl = QStringLiteral("JobDatabase"); // without the password
} // namespace

DatabaseChoice::DatabaseChoice(UserSettings& settings) : m_settings(settings) {
    m_on = settings.Option(kOn, false).toBool();
    QString ignored;
    m_url = PgUrl::Parse(settings.Option(kUrl).toString(), &ignored);
    if (!m_url)
        m_on = false;
}

void DatabaseChoice::SetOn(bool on) {
    m_on = on;
    m_settings.SetOption(kOn, on);
}

bool DatabaseChoice::SetUrl(const QString& text, QString* error) {
    QString parseError;
    std::optional<PgUrl> url = PgUrl::Parse(text, &parseError);
    if (!url) {
        // The parser's reason quotes the text, password and all: not for a message box.
        *error = QStringLiteral("The job database URL is not valid. Expected postgresql://USER[:PASSWORD]@HOST[:PORT]/"
                                "DATABASE or postgresql://USER@/DATABASE?host=/socket/folder.");
        return false;
    }
    m_url = std::move(url);
    m_settings.SetOption(kUrl, m_url->Display());
    return true;
}
