#include "document/SourceHashing.h"
#include "document/DocumentTexts.h"
#include "document/UKeika.h"
#include "files/ContentHash.h"
#include "files/ProjectFile.h"
#include "files/SourceFingerprint.h"
#include <QCoreApplication>
#include <memory>

namespace {

// Hashes that end sooner show no window, so a project of small sources opens without one.
constexpr std::chrono::milliseconds QuietWait{250};
constexpr std::chrono::milliseconds ProgressStep{50};

} // namespace

std::vector<std::optional<uint64_t>> HashWholeFiles(QWidget* Owner,
                                                    const std::vector<std::string>& Names) {
    std::vector<int> descriptors;
    descriptors.reserve(Names.size());
    for (const std::string& name : Names)
        descriptors.push_back(OpenSourceDescriptor(name));
    TContentHashJob job(std::move(descriptors));
    if (!job.Wait(QuietWait)) {
        TKeikaForm progress(Owner, HashingCaption);
        // One pass of the event loop, without the user's input, so that the window system maps
        // the progress window while the GUI thread waits below.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        int32_t shown = 0;
        while (!job.Wait(ProgressStep)) {
            const int64_t total = job.BytesTotal();
            const auto percent =
                total > 0 ? static_cast<int32_t>(job.BytesDone() * 100 / total) : int32_t{0};
            if (percent != shown) progress.SetProgress(percent);
            shown = percent;
        }
    }
    std::vector<std::optional<uint64_t>> hashes;
    for (const TContentHashJob::TResult& result : job.Results()) {
        if (result.Hash && result.Settled) RememberContentHash(*result.Settled, *result.Hash);
        hashes.push_back(result.Hash);
    }
    return hashes;
}

void HashProjectSources(QWidget* Owner, TProjectData& Data) {
    std::vector<std::string> names;
    std::vector<TProjectSource*> unhashed;
    for (TProjectSource& source : Data.Sources)
        if (source.Size >= 0 && !source.ContentHash) {
            names.push_back(source.AbsolutePath);
            unhashed.push_back(&source);
        }
    if (names.empty()) return;
    const std::vector<std::optional<uint64_t>> hashes = HashWholeFiles(Owner, names);
    for (size_t i = 0; i < unhashed.size(); ++i)
        unhashed[i]->ContentHash = hashes[i];
}
