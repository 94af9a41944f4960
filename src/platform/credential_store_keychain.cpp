// The system keychain through QtKeychain, used synchronously: each job runs in a
// local event loop that ignores user input and gives up after a time limit.
#include "platform/credential_store.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Part of the address of each entry, together with the key. Entries stored under one service name
// are not found under another.
const QString serviceName = QStringLiteral("Velmora");

class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    ReadResult read(const QString &key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(serviceName);
        job->setKey(key);
        const Outcome outcome = run(job);
        ReadResult result;
        // Tested first because `error` keeps its default NoError when the job has not finished. A
        // timeout is reported as unavailable, the status on which a fallback can take over.
        if (outcome.timedOut) {
            result = {Status::unavailable, {}, QStringLiteral("the keychain did not answer in time")};
        } else if (outcome.error == QKeychain::NoError) {
            result = {Status::found, job->textData(), {}};
        } else if (outcome.error == QKeychain::EntryNotFound) {
            result = {Status::notFound, {}, {}};
        } else {
            result = {unreachable(outcome.error) ? Status::unavailable : Status::failed, {}, outcome.text};
        }
        // Must follow the textData() call above, since finish() gives the job up for deletion.
        finish(job, outcome);
        return result;
    }

    bool write(const QString &key, const QString &value, QString *error) override
    {
        auto *job = new QKeychain::WritePasswordJob(serviceName);
        job->setKey(key);
        job->setTextData(value);
        return simple(job, error);
    }

    bool remove(const QString &key, QString *error) override
    {
        auto *job = new QKeychain::DeletePasswordJob(serviceName);
        job->setKey(key);
        return simple(job, error, /*missingIsFine=*/true);
    }

    QString description() const override { return QStringLiteral("system keychain"); }

private:
    struct Outcome {
        bool timedOut = false;
        QKeychain::Error error = QKeychain::NoError;
        QString text;
    };

    // The Secret Service reports a missing provider as OtherError.
    static bool unreachable(QKeychain::Error error)
    {
        // These errors become the status unavailable in read(). Others, such as a denied access,
        // become failed and so do not suggest that the service is absent.
        return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
               || error == QKeychain::OtherError;
    }

    // Starts the job and blocks until it finishes or m_timeoutMs passes. The caller still owns the
    // job afterwards and must pass it to finish() with the outcome.
    Outcome run(QKeychain::Job *job) const
    {
        // Otherwise the job would delete itself after finishing, while callers still need its
        // error and text.
        job->setAutoDelete(false);
        job->setInsecureFallback(false); // never QtKeychain's plain-text settings file
        QEventLoop loop;
        bool finished = false;
        // The lambda refers to locals of this call. With `loop` as its context the connection ends
        // when the loop is destroyed, so a job that finishes after the timeout cannot touch them.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(m_timeoutMs);
        job->start();
        // A job may finish inside start(). quit() has no effect on a loop that is not yet running,
        // so entering it then would wait out the whole time limit.
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        Outcome outcome;
        outcome.timedOut = !finished;
        if (finished) {
            outcome.error = job->error();
            outcome.text = job->errorString();
        }
        return outcome;
    }

    static void finish(QKeychain::Job *job, const Outcome &outcome)
    {
        if (outcome.timedOut)
            job->setAutoDelete(true); // still running: it deletes itself when it ends
        else
            job->deleteLater();
    }

    // Runs a job that yields no value and disposes of it. The outcome is a copy, so it can still
    // be examined after finish().
    bool simple(QKeychain::Job *job, QString *error, bool missingIsFine = false)
    {
        const Outcome outcome = run(job);
        finish(job, outcome);
        if (!outcome.timedOut && (outcome.error == QKeychain::NoError
                                  || (missingIsFine && outcome.error == QKeychain::EntryNotFound)))
            return true;
        if (error)
            *error = outcome.timedOut ? QStringLiteral("the keychain did not answer in time") : outcome.text;
        return false;
    }

    int m_timeoutMs;
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::createKeychain(int timeoutMs)
{
    return std::make_unique<KeychainCredentialStore>(timeoutMs);
}
