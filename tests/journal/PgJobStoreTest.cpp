// The PostgreSQL job store against a private server: URLs, the refusals at opening, reservations shared by
// gateways, claims and results, a dead gateway's rows, and a server restarted between calls.

#include "journal/PgJobStore.h"
#include "fakes/PrivatePostgres.h"
#include "journal/PgUrl.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

namespace {

const QString kUnconfirmed = QStringLiteral("Unconfirmed: may have been sent.");

TEST(PgUrlTest, ReadsServerAndSocketForms) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* database;
    };
    const Case cases[] = {
        {"postgresql://sms@db.example:6543/jobs", "db.example", 6543, "sms", "", "jobs"},
        {"postgres://sms:p%40ss@10.0.0.5/jobs", "10.0.0.5", 5432, "sms", "p@ss", "jobs"},
        {"postgresql://sms@[::1]:5433/jobs", "::1", 5433, "sms", "", "jobs"},
        {"postgresql://sms@/jobs?host=/run/postgresql", "/run/postgresql", 5432, "sms", "", "jobs"},
        {"postgresql://sms@%2Ftmp%2Fpg/jobs", "/tmp/pg", 5432, "sms", "", "jobs"},
        {"postgresql://sms@/jobs?host=%2Ftmp%2Fa%20b&port=5499", "/tmp/a b", 5499, "sms", "", "jobs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const std::optional<PgUrl> url = PgUrl::Parse(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(url) << error.toStdString();
        EXPECT_EQ(url->host, QString::fromUtf8(c.host));
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->user, QString::fromUtf8(c.user));
        EXPECT_EQ(url->password, QString::fromUtf8(c.password));
        EXPECT_EQ(url->database, QString::fromUtf8(c.database));
        EXPECT_FALSE(url->Display().contains(QLatin1String("p@ss")));
    }
}

TEST(PgUrlTest, RefusesWhatIsNoDatabaseUrl) {
    for (const char* text :
         {"", "jobs", "mysql://sms@h/jobs", "postgresql://sms@host", "postgresql://sms@host/",
          "postgresql://@host/jobs", "postgresql://sms@host:99999/jobs", "postgresql://sms@host:port/jobs",
          "postgresql://sms@/jobs", "postgresql://sms@/jobs?host=rel/dir", "postgresql://sms@host/jobs?sslmode=require",
          "postgresql://sms@[::1/jobs"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(PgUrl::Parse(QString::fromUtf8(text), &error));
        EXPECT_TRUE(error.contains(QLatin1String("no database URL"))) << error.toStdString();
    }
}

std::vector<JournalRowText> Rows(int n) {
    std::vector<JournalRowText> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("+1555%1").arg(i, 4, 10, QLatin1Char('0')),
                        i % 3 == 0 ? QString() : QStringLiteral("text \u20ac %1").arg(i % 2)});
    return rows;
}

class PgJobStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = PrivatePostgres::StartForSuite(&s_error); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (const QString missing = PrivatePostgres::MissingReason(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_NE(s_server, nullptr) << s_error.toStdString();
        static int next = 0;
        m_database = QStringLiteral("store%1").arg(++next);
        QString error;
        ASSERT_TRUE(s_server->CreateDatabase(m_database, &error)) << error.toStdString();
    }
    PgUrl Url() const {
        QString error;
        return *PgUrl::Parse(s_server->Url(m_database), &error);
    }
    std::unique_ptr<PgJobStore> Store(int staleAfterMs = 10000, int reconnectForMs = 30000) {
        PgJobStore::Options options;
        options.staleAfterMs = staleAfterMs;
        options.heartbeatMs = std::max(50, staleAfterMs / 8);
        options.reconnectForMs = reconnectForMs;
        options.unconfirmedStatus = kUnconfirmed;
        auto store = std::make_unique<PgJobStore>(Url(), options);
        const JournalResult opened = store->Open();
        EXPECT_TRUE(opened.ok) << opened.message.toStdString();
        return store;
    }
    std::unique_ptr<PgJobStore> Gateway(const QString& name, int staleAfterMs = 10000) {
        auto store = Store(staleAfterMs);
        EXPECT_TRUE(store->StartGateway(name).ok);
        return store;
    }
    qint64 NewJob(PgJobStore& store, int rows) {
        qint64 id = 0;
        const JournalResult created = store.CreateRun(JournalRunSpec{QByteArray("{}"), {}}, Rows(rows), &id);
        EXPECT_TRUE(created.ok) << created.message.toStdString();
        return id;
    }

    static inline PrivatePostgres* s_server = nullptr;
    static inline QString s_error;
    QString m_database;
};

TEST_F(PgJobStoreTest, OpeningRefusesWrongLoginsMissingServersAndOtherSchemaVersions) {
    PgUrl wrongPassword = Url();
    wrongPassword.password = QStringLiteral("wrong");
    PgUrl noUser = Url();
    noUser.user = QStringLiteral("nobody_here");
    PgUrl noServer = Url();
    noServer.host = s_server->SocketFolder() + QStringLiteral("/none");
    PgUrl noDatabase = Url();
    noDatabase.database = QStringLiteral("missing");
    const std::pair<PgUrl, PgJobStore::Failure> cases[] = {
        {wrongPassword, PgJobStore::Failure::LoginRefused},
        {noUser, PgJobStore::Failure::LoginRefused},
        {noServer, PgJobStore::Failure::Unreachable},
        {noDatabase, PgJobStore::Failure::NoDatabase},
    };
    for (const auto& [url, failure] : cases) {
        PgJobStore store(url, {});
        const JournalResult opened = store.Open();
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(store.OpenFailure(), failure) << opened.message.toStdString();
        EXPECT_FALSE(opened.message.contains(PrivatePostgres::kPassword)) << opened.message.toStdString();
    }

    // A new database gets the schema; a second store opens it as it is.
    ASSERT_NE(Store(), nullptr);
    auto again = Store();
    EXPECT_EQ(NewJob(*again, 3), 1);
    QString error;
    ASSERT_TRUE(s_server->Psql(m_database, QStringLiteral("UPDATE bulksms_schema SET version = 2"), nullptr, &error))
        << error.toStdString();
    PgJobStore newer(Url(), {});
    const JournalResult opened = newer.Open();
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(newer.OpenFailure(), PgJobStore::Failure::SchemaVersion);
    EXPECT_TRUE(opened.message.contains(QLatin1String("schema version 2"))) << opened.message.toStdString();
}

TEST_F(PgJobStoreTest, GatewaysReserveDisjointRowsAndClaimOnlyTheirOwn) {
    auto submitter = Store();
    const qint64 job = NewJob(*submitter, 200);
    ASSERT_TRUE(submitter->RecordSkips(job, {{5, QStringLiteral("Skipped.")}}).ok);
    std::vector<std::unique_ptr<PgJobStore>> gateways;
    for (int g = 0; g < 3; ++g)
        gateways.push_back(Gateway(QStringLiteral("g%1").arg(g)));

    // Three gateways with two workers each reserve as fast as they can.
    std::vector<std::vector<int>> taken(6);
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w) {
        workers.emplace_back([&, w] {
            PgJobStore& store = *gateways[static_cast<size_t>(w / 2)];
            for (;;) {
                std::vector<int> rows;
                QString error;
                const PgJobStore::Reserve r = store.ReserveRows(job, 3, &rows, &error);
                if (r != PgJobStore::Reserve::Rows)
                    return;
                for (const int row : rows) {
                    ASSERT_EQ(store.Claim(job, row, QStringLiteral("35%1").arg(w), &error),
                              JobStore::ClaimOutcome::Claimed);
                    ASSERT_TRUE(store
                                    .RecordResult(job, row, JournalRowState::Sent,
                                                  QStringLiteral("Message sent successfully."), {}, 0)
                                    .ok);
                    taken[static_cast<size_t>(w)].push_back(row);
                }
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    std::multiset<int> all;
    for (const auto& rows : taken)
        all.insert(rows.begin(), rows.end());
    EXPECT_EQ(all.size(), 199u);
    for (int row = 0; row < 200; ++row)
        EXPECT_EQ(all.count(row), row == 5 ? 0u : 1u) << row;

    // Nothing is left: the job is done, and finishes.
    std::vector<int> rows;
    QString error;
    EXPECT_EQ(gateways[0]->ReserveRows(job, 3, &rows, &error), PgJobStore::Reserve::Done);
    ASSERT_TRUE(gateways[0]->FinishRun(job).ok);
    std::vector<PgJobProgress> progress;
    ASSERT_TRUE(submitter->Progress(&progress).ok);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_TRUE(progress[0].finished);
    EXPECT_EQ(progress[0].summary.sent, 199);
    EXPECT_EQ(progress[0].skipped, 1);
    EXPECT_EQ(progress[0].devices.size(), 6u);
    qint64 next = -1;
    ASSERT_TRUE(submitter->NextJob(&next).ok);
    EXPECT_EQ(next, 0);

    // What the job holds reads back whole: texts, states and devices.
    JournalRun run;
    ASSERT_TRUE(submitter->LoadRun(job, &run).ok);
    ASSERT_EQ(run.rows.size(), 200u);
    EXPECT_EQ(run.rows[4].message, Rows(200)[4].message);
    EXPECT_EQ(run.rows[3].message, QString());
    EXPECT_EQ(run.states[5].state, JournalRowState::Skipped);
    EXPECT_EQ(run.states[7].state, JournalRowState::Sent);
    EXPECT_TRUE(run.states[7].imei.startsWith(QLatin1String("35")));
}

TEST_F(PgJobStoreTest, RowsReservedByAnotherGatewayAreNotClaimed) {
    auto a = Gateway(QStringLiteral("a"));
    auto b = Gateway(QStringLiteral("b"));
    const qint64 job = NewJob(*a, 4);
    std::vector<int> rows;
    QString error;
    ASSERT_EQ(a->ReserveRows(job, 2, &rows, &error), PgJobStore::Reserve::Rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(b->Claim(job, 0, QStringLiteral("b"), &error), JobStore::ClaimOutcome::Taken);
    EXPECT_EQ(b->Claim(job, 3, QStringLiteral("b"), &error), JobStore::ClaimOutcome::Taken); // not reserved
    EXPECT_EQ(a->Claim(job, 0, QStringLiteral("a"), &error), JobStore::ClaimOutcome::Claimed);
    // A gateway that ends gives back what it reserved and did not begin.
    ASSERT_TRUE(a->FinishRun(job).ok);
    ASSERT_EQ(b->ReserveRows(job, 10, &rows, &error), PgJobStore::Reserve::Rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
}

TEST_F(PgJobStoreTest, ADeadGatewaysReservationsReturnAndItsClaimsBecomeUnconfirmed) {
    const int staleMs = 600;
    auto dead = Gateway(QStringLiteral("dead"), staleMs);
    const qint64 job = NewJob(*dead, 6);
    std::vector<int> rows;
    QString error;
    ASSERT_EQ(dead->ReserveRows(job, 3, &rows, &error), PgJobStore::Reserve::Rows);
    ASSERT_EQ(dead->Claim(job, 0, QStringLiteral("d"), &error), JobStore::ClaimOutcome::Claimed);
    ASSERT_TRUE(
        dead->RecordResult(job, 0, JournalRowState::Sent, QStringLiteral("Message sent successfully."), {}, 0).ok);
    ASSERT_EQ(dead->Claim(job, 1, QStringLiteral("d"), &error), JobStore::ClaimOutcome::Claimed);
    auto live = Gateway(QStringLiteral("live"), staleMs);

    // While the dead one still beats, only the rows never reserved are free.
    ASSERT_EQ(live->ReserveRows(job, 10, &rows, &error), PgJobStore::Reserve::Rows);
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
    dead.reset(); // its heartbeat stops with it; its reservations stay in the database

    std::vector<int> returned;
    for (int i = 0; i < 100 && returned.empty(); ++i) {
        const PgJobStore::Reserve r = live->ReserveRows(job, 10, &returned, &error);
        ASSERT_NE(r, PgJobStore::Reserve::Failed) << error.toStdString();
        if (returned.empty())
            QThread::msleep(50);
    }
    EXPECT_EQ(returned, (std::vector<int>{2}));
    JournalRun run;
    ASSERT_TRUE(live->LoadRun(job, &run).ok);
    EXPECT_EQ(run.states[0].state, JournalRowState::Sent);
    EXPECT_EQ(run.states[1].state, JournalRowState::Unconfirmed);
    EXPECT_EQ(run.states[1].status, kUnconfirmed);
}

TEST_F(PgJobStoreTest, ARestartedServerIsReconnectedAndNothingIsClaimedTwice) {
    auto gateway = Gateway(QStringLiteral("g"));
    const qint64 job = NewJob(*gateway, 5);
    std::vector<int> rows;
    QString error;
    ASSERT_EQ(gateway->ReserveRows(job, 2, &rows, &error), PgJobStore::Reserve::Rows);
    ASSERT_EQ(gateway->Claim(job, 0, QStringLiteral("g"), &error), JobStore::ClaimOutcome::Claimed);

    ASSERT_TRUE(s_server->Stop(&error)) << error.toStdString();
    // The result waits for the server instead of being lost.
    std::thread restart([&] {
        QThread::msleep(700);
        QString e;
        EXPECT_TRUE(s_server->StartServer(&e)) << e.toStdString();
    });
    const JournalResult recorded =
        gateway->RecordResult(job, 0, JournalRowState::Sent, QStringLiteral("Message sent successfully."), {}, 0);
    restart.join();
    ASSERT_TRUE(recorded.ok) << recorded.message.toStdString();
    EXPECT_EQ(gateway->Claim(job, 1, QStringLiteral("g"), &error), JobStore::ClaimOutcome::Claimed)
        << error.toStdString();

    // A store that gives up waiting says so, and claims nothing.
    auto impatient = Store(10000, 300);
    ASSERT_TRUE(impatient->StartGateway(QStringLiteral("i")).ok);
    ASSERT_EQ(impatient->ReserveRows(job, 1, &rows, &error), PgJobStore::Reserve::Rows);
    ASSERT_TRUE(s_server->Stop(&error));
    EXPECT_EQ(impatient->Claim(job, rows[0], QStringLiteral("i"), &error), JobStore::ClaimOutcome::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("job database"))) << error.toStdString();
    ASSERT_TRUE(s_server->StartServer(&error)) << error.toStdString();
    JournalRun run;
    ASSERT_TRUE(gateway->LoadRun(job, &run).ok);
    EXPECT_EQ(run.states[0].state, JournalRowState::Sent);
    EXPECT_EQ(run.states[rows[0]].state, JournalRowState::Pending); // reserved, never begun
}

} // namespace

namespace {

TEST_F(PgJobStoreTest, AStoppedJobDecidesItsUnclaimedRowsAndTakesNoRetryPass) {
    auto a = Gateway(QStringLiteral("a"));
    auto submitter = Store();
    const qint64 job = NewJob(*submitter, 6);
    std::vector<int> rows;
    QString error;
    ASSERT_EQ(a->ReserveRows(job, 3, &rows, &error), PgJobStore::Reserve::Rows); // rows 0..2
    ASSERT_EQ(a->Claim(job, 0, QStringLiteral("imei"), &error), JobStore::ClaimOutcome::Claimed);
    ASSERT_EQ(a->Claim(job, 1, QStringLiteral("imei"), &error), JobStore::ClaimOutcome::Claimed);
    ASSERT_TRUE(a->RecordResult(job, 1, JournalRowState::Failed, QStringLiteral("Error : 500"), {}, 0).ok);

    int stopped = 0;
    ASSERT_TRUE(submitter->StopJob(job, QStringLiteral("Stopped"), &stopped).ok);
    EXPECT_EQ(stopped, 4); // the reserved row 2 and the pending rows 3..5
    bool open = false;
    ASSERT_TRUE(submitter->JobOpen(job, &open).ok);
    EXPECT_TRUE(open); // row 0 is still being sent
    EXPECT_EQ(a->Claim(job, 2, QStringLiteral("imei"), &error), JobStore::ClaimOutcome::Taken);
    ASSERT_TRUE(a->RecordResult(job, 0, JournalRowState::Sent, QStringLiteral("ok"), QStringLiteral("7"), 0).ok);
    ASSERT_TRUE(submitter->JobOpen(job, &open).ok);
    EXPECT_FALSE(open);

    // A retry pass after the stop sends nothing again.
    std::vector<PgJobStore::FailedRow> failed;
    ASSERT_TRUE(a->FailedRows(job, &failed).ok);
    ASSERT_EQ(failed.size(), 1U);
    int requeued = -1;
    ASSERT_TRUE(a->Requeue(job, failed, &requeued).ok);
    EXPECT_EQ(requeued, 0);
    EXPECT_EQ(a->ReserveRows(job, 10, &rows, &error), PgJobStore::Reserve::Done);

    JournalRun run;
    ASSERT_TRUE(submitter->LoadRun(job, &run).ok);
    EXPECT_EQ(run.states[0].state, JournalRowState::Sent);
    EXPECT_EQ(run.states[1].state, JournalRowState::Failed);
    for (int r = 2; r < 6; ++r) {
        EXPECT_EQ(run.states[static_cast<size_t>(r)].state, JournalRowState::Skipped) << r;
        EXPECT_EQ(run.states[static_cast<size_t>(r)].status, QStringLiteral("Stopped")) << r;
    }
}

} // namespace
