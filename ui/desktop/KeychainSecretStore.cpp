#include "desktop/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Starts the job and waits for it within the time limit. The job deletes itself when it ends,
// also after the wait has given up on it; the connections below are tied to the local loop, so a
// late end reaches nothing that is gone.
JobOutcome runJob(QKeychain::Job* job, std::chrono::milliseconds timeLimit) {
    JobOutcome outcome;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop,
                     [&outcome, &loop](QKeychain::Job* done) {
                         outcome.finished = true;
                         outcome.error = done->error();
                         outcome.errorText = done->errorString();
                         if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                             outcome.text = read->textData();
                         loop.quit();
                     });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    limit.start(timeLimit);
    job->start();
    // Input waits until the store has answered, so a second click cannot start another login
    // half-way through this one; painting and timers go on.
    if (!outcome.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

SecretResult toResult(const JobOutcome& outcome) {
    if (!outcome.finished)
        return {SecretOutcome::Unavailable, {}, "The secret store did not answer in time."};
    switch (outcome.error) {
    case QKeychain::NoError:
        return {SecretOutcome::Ok, outcome.text.toStdString(), {}};
    case QKeychain::EntryNotFound:
        return {SecretOutcome::Missing, {}, {}};
    default:
        return {SecretOutcome::Unavailable, {}, outcome.errorText.toStdString()};
    }
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeLimit, QString service)
    : m_timeLimit(timeLimit), m_service(std::move(service)) {}

SecretResult KeychainSecretStore::readPassword(const std::string& key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(QString::fromStdString(key));
    return toResult(runJob(job, m_timeLimit));
}

SecretResult KeychainSecretStore::writePassword(const std::string& key,
                                                const std::string& encodedPassword) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(QString::fromStdString(key));
    job->setTextData(QString::fromStdString(encodedPassword));
    SecretResult result = toResult(runJob(job, m_timeLimit));
    result.value.clear();
    return result;
}

SecretResult KeychainSecretStore::deletePassword(const std::string& key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(QString::fromStdString(key));
    return toResult(runJob(job, m_timeLimit));
}
