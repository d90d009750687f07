// Cost of the account operations: a sign-in (one Argon2id verification), a failed sign-in for
// an existing and for an unknown address (which should cost the same, so that timing does not
// tell which addresses have accounts), and restoring a persisted session at start-up.

#include "platform/auth/local_auth.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <exception>

using namespace velmora::auth;

namespace {

const QString kEmail = QStringLiteral("bench@example.com");
const QString kPassword = QStringLiteral("Bench-Pass-1");

template <typename T> void run(QCoro::Task<T>&& task) {
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception&) {
        }
    };
    QCoro::waitFor(wrapper());
}

struct Fixture {
    QTemporaryDir dir;
    LocalAuthOptions options;

    Fixture() {
        options.databasePath = dir.filePath(QStringLiteral("velmora.db"));
        // Failures in a benchmark must not lock the address.
        options.throttle.maxFailures = 1'000'000'000;
        LocalAuth auth(options);
        run(auth.createAccount(kEmail, kPassword));
    }
};

void BM_SignIn(benchmark::State& state) {
    Fixture fixture;
    LocalAuth auth(fixture.options);
    for (auto _ : state) {
        run(auth.signInWithEmailAndPassword(kEmail, kPassword));
    }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SignInWrongPassword(benchmark::State& state) {
    Fixture fixture;
    LocalAuth auth(fixture.options);
    for (auto _ : state) {
        run(auth.signInWithEmailAndPassword(kEmail, QStringLiteral("wrong-password")));
    }
}
BENCHMARK(BM_SignInWrongPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SignInUnknownEmail(benchmark::State& state) {
    Fixture fixture;
    LocalAuth auth(fixture.options);
    for (auto _ : state) {
        run(auth.signInWithEmailAndPassword(QStringLiteral("nobody@example.com"), kPassword));
    }
}
BENCHMARK(BM_SignInUnknownEmail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestorePersistedSession(benchmark::State& state) {
    Fixture fixture;
    fixture.options.sessionStore = std::make_shared<MemorySessionStore>();
    {
        LocalAuth auth(fixture.options);
        run(auth.signInWithEmailAndPassword(kEmail, kPassword));
    }
    for (auto _ : state) {
        LocalAuth auth(fixture.options);
        benchmark::DoNotOptimize(auth.currentUser());
    }
}
BENCHMARK(BM_RestorePersistedSession)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
