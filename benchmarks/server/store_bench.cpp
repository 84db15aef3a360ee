// Figures of the stores under many HTTP workers at once: how many registrations add()
// stores per second, and how long a caller waits for its answer.
//
//   Saturated/<db>/threads:T/nicknames:N/logged:L
//                                          T workers add as fast as they are answered;
//                                          with L = 1 each result is a verified one
//                                          with a key log of kLogBytes
//   Paced/<db>/rate:R/nicknames:N         32 workers together send R registrations a
//                                          second for three seconds, each at its
//                                          planned moment; the wait is counted from that
//                                          moment, so that a store that falls behind
//                                          shows it in its latency
//   Pages/<db>/cached:C/nicknames:N        what the home page and a ranking page read:
//                                          the count and a course's top 100, from the
//                                          server's cache (C = 1) or from the database
//                                          itself (C = 0)
//
// The course already holds N nicknames, and every registration goes to that course
// under one of them, so that a place is counted among N. The PostgreSQL figures use a
// cluster that the benchmark starts in a temporary folder, with the server's default
// durability (fsync and synchronous_commit on).

#include "store/store.h"
#include "throwawaycluster.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Backend { Sqlite, Postgresql };

constexpr int kAddsPerWorker = 100;
constexpr int kPacedWorkers = 32;
constexpr auto kPacedLength = std::chrono::seconds(3);
const QString kCourse = QStringLiteral("normal");
// A compressed key log of a course: about 4 KB, as random as compressed bytes are.
constexpr qsizetype kLogBytes = 4096;

ReceivedResult registrationOf(int nickname, double point)
{
    ReceivedResult registration;
    Submission &s = registration.submission;
    s.name = QStringLiteral("player%1").arg(nickname);
    s.course = kCourse;
    s.allType = 100;
    s.trueType = 96;
    s.diffType = 4;
    s.parcent = 96;
    s.speed = 5;
    s.time = 20;
    s.point = point;
    s.password = QStringLiteral("ABCDEFGH");
    s.comment = QStringLiteral("よろしく");
    s.version = QStringLiteral("1.5.0");
    registration.receivedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    registration.clientAddress = QStringLiteral("192.0.2.1");
    return registration;
}

// One store per kind and nickname count, filled once and kept for every run of the
// benchmarks that use it; the PostgreSQL cluster starts with the first that needs it.
struct Subject
{
    std::unique_ptr<QTemporaryDir> folder;
    QString url;
    std::unique_ptr<RankingStore> store; // as the server opens it, with its cache
    std::unique_ptr<RankingStore> uncached; // the database without the cache, once asked for
    QString error;
};

struct Subjects
{
    std::unique_ptr<ThrowawayCluster> cluster;
    std::map<std::pair<Backend, int>, Subject> byKind;

    ~Subjects()
    {
        byKind.clear(); // the stores before the cluster that they talk to
        cluster.reset();
    }
};

void fill(RankingStore &store, int nicknames)
{
    std::vector<std::thread> workers;
    constexpr int kFillers = 32;
    for (int w = 0; w < kFillers; ++w) {
        workers.emplace_back([&store, nicknames, w] {
            std::mt19937 random{unsigned(w)};
            for (int n = w; n < nicknames; n += kFillers)
                store.add(registrationOf(n, std::uniform_int_distribution(0, 10000)(random)));
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

Subject &subject(Backend backend, int nicknames)
{
    static Subjects subjects;
    Subject &s = subjects.byKind[{backend, nicknames}];
    if (s.store || !s.error.isEmpty())
        return s;
    QString url;
    if (backend == Backend::Sqlite) {
        s.folder = std::make_unique<QTemporaryDir>();
        url = s.folder->filePath(QStringLiteral("ranking.sqlite"));
    } else {
        if (!subjects.cluster)
            subjects.cluster = std::make_unique<ThrowawayCluster>();
        url = subjects.cluster->createDatabase(&s.error);
    }
    s.url = url;
    if (!url.isEmpty())
        s.store = openStore(url, &s.error);
    if (s.store)
        fill(*s.store, nicknames);
    return s;
}

struct Latencies
{
    std::vector<double> ms;

    void report(benchmark::State &state)
    {
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        const auto at = [this](double share) { return ms[std::min(ms.size() - 1, std::size_t(share * ms.size()))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = ms.back();
    }
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void saturated(benchmark::State &state, Backend backend)
{
    const int workers = int(state.range(0));
    const int nicknames = int(state.range(1));
    const bool logged = state.range(2) != 0;
    Subject &s = subject(backend, nicknames);
    if (!s.store) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    QByteArray log(kLogBytes, '\0');
    std::mt19937 bytes(7);
    for (char &byte : log)
        byte = char(bytes());
    Latencies latencies;
    std::int64_t failures = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> waits(static_cast<std::size_t>(workers));
        std::vector<int> failed(static_cast<std::size_t>(workers));
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                std::mt19937 random(unsigned(w) + 1000u * unsigned(state.iterations()));
                for (int i = 0; i < kAddsPerWorker; ++i) {
                    ReceivedResult registration = registrationOf(
                        std::uniform_int_distribution(0, nicknames - 1)(random),
                        std::uniform_int_distribution(0, 10000)(random));
                    if (logged) {
                        registration.verdict = Verdict::Verified;
                        registration.keyLog = log;
                    }
                    const Clock::time_point start = Clock::now();
                    if (!s.store->add(registration))
                        ++failed[w];
                    waits[w].push_back(millisecondsSince(start));
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (int w = 0; w < workers; ++w) {
            latencies.ms.insert(latencies.ms.end(), waits[w].begin(), waits[w].end());
            failures += failed[w];
        }
    }
    state.SetItemsProcessed(state.iterations() * workers * kAddsPerWorker);
    state.counters["failed"] = double(failures);
    latencies.report(state);
}

void paced(benchmark::State &state, Backend backend)
{
    const int rate = int(state.range(0));
    const int nicknames = int(state.range(1));
    Subject &s = subject(backend, nicknames);
    if (!s.store) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const int total = int(rate * std::chrono::duration<double>(kPacedLength).count());
    Latencies latencies;
    std::int64_t failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> waits(kPacedWorkers);
        std::vector<int> failed(kPacedWorkers);
        const Clock::time_point begin = Clock::now() + std::chrono::milliseconds(50);
        std::vector<std::thread> threads;
        for (int w = 0; w < kPacedWorkers; ++w) {
            threads.emplace_back([&, w] {
                std::mt19937 random{unsigned(w)};
                // ReceivedResult j goes out at begin + j / rate, from worker j % workers.
                for (int j = w; j < total; j += kPacedWorkers) {
                    const Clock::time_point planned =
                        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(j) / rate));
                    std::this_thread::sleep_until(planned);
                    const ReceivedResult registration = registrationOf(
                        std::uniform_int_distribution(0, nicknames - 1)(random),
                        std::uniform_int_distribution(0, 10000)(random));
                    if (!s.store->add(registration))
                        ++failed[w];
                    waits[w].push_back(millisecondsSince(planned));
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        for (int w = 0; w < kPacedWorkers; ++w) {
            latencies.ms.insert(latencies.ms.end(), waits[w].begin(), waits[w].end());
            failures += failed[w];
        }
    }
    state.counters["adds_per_s"] = double(state.iterations()) * total / seconds;
    state.counters["failed"] = double(failures);
    latencies.report(state);
}

void pages(benchmark::State &state, Backend backend)
{
    const bool cached = state.range(0) != 0;
    const int nicknames = int(state.range(1));
    Subject &s = subject(backend, nicknames);
    if (s.store && !cached && !s.uncached)
        s.uncached = openDatabase(s.url, &s.error);
    RankingStore *const store = cached ? s.store.get() : s.uncached.get();
    if (!store) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    std::int64_t failures = 0;
    for (auto _ : state) {
        const std::optional<QList<RankingRow>> rows = store->ranking(kCourse, 100);
        const std::optional<qint64> count = store->count();
        if (!rows || rows->size() != std::min(nicknames, 100) || !count)
            ++failures;
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = double(failures);
}

void saturatedArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"threads", "nicknames", "logged"})
        ->Args({16, 1000, 0})
        ->Args({64, 1000, 0})
        ->Args({64, 1000, 1})
        ->Args({64, 10000, 0})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void pacedArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"rate", "nicknames"})
        ->Args({5000, 1000})
        ->Args({5000, 10000})
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void pagesArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"cached", "nicknames"})
        ->ArgsProduct({{0, 1}, {1000, 100000}})
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(saturated, sqlite, Backend::Sqlite)->Apply(saturatedArguments);
BENCHMARK_CAPTURE(saturated, postgresql, Backend::Postgresql)->Apply(saturatedArguments);
BENCHMARK_CAPTURE(paced, sqlite, Backend::Sqlite)->Apply(pacedArguments);
BENCHMARK_CAPTURE(paced, postgresql, Backend::Postgresql)->Apply(pacedArguments);
BENCHMARK_CAPTURE(pages, sqlite, Backend::Sqlite)->Apply(pagesArguments);
BENCHMARK_CAPTURE(pages, postgresql, Backend::Postgresql)->Apply(pagesArguments);

} // namespace
