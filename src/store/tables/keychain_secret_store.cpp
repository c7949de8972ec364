/*
 * Keeps secrets in the system's key store through QtKeychain and reports results as futures. Each
 * operation creates one job, connects its finished signal, starts it and returns at once; the
 * handler then settles the promise. The promise is shared so that it lives until the handler has
 * run.
 */
#include "store/tables/keychain_secret_store.h"

#include "store/tables/secret_store_error.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace {

// Must be called while the job exists, that is inside its finished handler, since the jobs delete
// themselves afterwards.
SecretStoreError _error(const QKeychain::Job* job) {
    return SecretStoreError(QStringLiteral("хранилище ключей: %1").arg(job->errorString()));
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

QFuture<std::optional<QByteArray>> KeychainSecretStore::read(const QString& key) {
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // Connected before start, so the signal cannot be missed. A missing entry is a normal result,
    // an empty optional, while any other error becomes an exception; callers can thus tell "no
    // secret stored" from "store unavailable".
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* j) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (j->error() == QKeychain::NoError)
            promise->addResult(std::optional<QByteArray>(readJob->binaryData()));
        else if (j->error() == QKeychain::EntryNotFound)
            promise->addResult(std::optional<QByteArray>());
        else
            promise->setException(std::make_exception_ptr(_error(j)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> KeychainSecretStore::write(const QString& key, const QByteArray& value) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // Binary data keeps the bytes exact; key material need not be valid text.
    job->setBinaryData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* j) {
        if (j->error() != QKeychain::NoError) promise->setException(std::make_exception_ptr(_error(j)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> KeychainSecretStore::remove(const QString& key) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* j) {
        // Removing an entry that does not exist counts as success, so a removal can be repeated.
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
            promise->setException(std::make_exception_ptr(_error(j)));
        // Finishing is needed on the failure path too, or the caller would wait on the future.
        promise->finish();
    });
    job->start();
    return promise->future();
}
