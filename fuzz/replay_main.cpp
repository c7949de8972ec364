// Runs one fuzz target over every file of the folders (or files) named on the command line, once
// each: the seed corpus replayed as a test, without libFuzzer.
//   fuzz_replay <target> <file or folder>...
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstring>

// Each target's LLVMFuzzerTestOneInput, renamed tarvolt_replay_<target> when it is compiled into
// this program (fuzz/CMakeLists.txt).
#define TARVOLT_REPLAY_TARGET(name) extern "C" int tarvolt_replay_##name(const uint8_t* data, size_t size);
#include "replay_targets.inc"
#undef TARVOLT_REPLAY_TARGET

namespace {

struct ReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

const ReplayTarget replayTargets[] = {
#define TARVOLT_REPLAY_TARGET(name) {#name, tarvolt_replay_##name},
#include "replay_targets.inc"
#undef TARVOLT_REPLAY_TARGET
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...\n");
        return 2;
    }
    const ReplayTarget* target = nullptr;
    for (const ReplayTarget& candidate : replayTargets)
        if (std::strcmp(candidate.name, argv[1]) == 0) target = &candidate;
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s; there are:", argv[1]);
        for (const ReplayTarget& candidate : replayTargets) std::fprintf(stderr, " %s", candidate.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    int inputs = 0;
    for (int i = 2; i < argc; ++i) {
        QStringList files;
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) files.append(it.next());
        } else {
            files.append(path);
        }
        files.sort();
        for (const QString& file : files) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            target->run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
