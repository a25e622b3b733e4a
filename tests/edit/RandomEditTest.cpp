// Random sequences of recorded commands on several tracks, each command one group; undone
// and redone group by group. A failure names its seed; rerun that seed to reproduce it.
#include "EditTestWav.h"
#include "edit/EditHistory.h"
#include "edit/UClip.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace edittest;

namespace {

using TState = std::vector<std::vector<std::string>>;

// The file name and the six numbers of a clip record (the name may hold commas).
std::vector<std::string> Fields(const std::string& Record) {
    // Works from the back, because only the name can hold commas: six searches peel off the
    // numbers, last one first, and what is left in front is the name. The record a,b,1,2,3,4,5,6,
    // with its final comma gives 6, 5, 4, 3, 2, 1 and then a,b. A record with fewer numbers or no
    // final comma would be cut in the wrong places.
    std::vector<std::string> out;
    size_t end = Record.size() - 1; // the final comma
    for (int k = 0; k < 6; ++k) {
        const size_t comma = Record.rfind(',', end - 1);
        out.push_back(Record.substr(comma + 1, end - comma - 1));
        end = comma;
    }
    out.push_back(Record.substr(0, end));
    return out;
}

// Records alike up to the 15 digits they carry: a clip read back from its record and cut to
// its source may differ from the original in the last digit of its length.
bool SameRecord(const std::string& A, const std::string& B) {
    if (A == B) return true;
    const auto a = Fields(A), b = Fields(B);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        // Fields returns the numbers backwards, so index 5 is the first number after the name and
        // index 4 the second. Everything else has to match as text.
        if (i != 4 && i != 5) return false; // start and length are the reals
        if (std::fabs(std::stold(a[i]) - std::stold(b[i])) > 1e-12L) return false;
    }
    return true;
}

::testing::AssertionResult SameState(const TState& Got, const TState& Want) {
    // Both states list the same tracks, so only the clips need counting. The count comes first
    // because the inner loop reads Got[t] by the size of Want[t].
    for (size_t t = 0; t < Want.size(); ++t) {
        if (Got[t].size() != Want[t].size())
            return ::testing::AssertionFailure() << "track " << t << " has " << Got[t].size()
                                                 << " clips instead of " << Want[t].size();
        for (size_t i = 0; i < Want[t].size(); ++i)
            if (!SameRecord(Got[t][i], Want[t][i]))
                return ::testing::AssertionFailure() << "track " << t << " clip " << i << ": "
                                                     << Got[t][i] << " instead of " << Want[t][i];
    }
    return ::testing::AssertionSuccess();
}

// Runs random commands on three tracks and keeps a second history beside the real one: States
// holds the tracks' records after each group, so an undo or redo can be held against what was
// there when the group was made. Step adds an entry when the cursor moves, UndoChecked removes
// one, and RedoChecked leaves States to its caller.
class RandomEdits {
public:
    RandomEdits(uint32_t Seed, const std::vector<TWavStream*>& Sources)
        : Rng(Seed), Sources(Sources) {
        // Each track gets a different scale, so a clip that moves between tracks and keeps its old
        // scale shows up in CheckInvariants.
        const Extended scales[] = {0.01L, 0.02L, 0.05L};
        for (int32_t i = 0; i < 3; ++i) {
            Tracks.push_back(std::make_unique<TPart>(i, &H.Lines));
            Tracks[i]->SetScale(scales[i]);
        }
        // The starting material, put there without recording, as if it had always been.
        Tracks[0]->InsertClip(WholeClip(Sources[0]), 0, false);
        Tracks[1]->InsertClip(WholeClip(Sources[1]), 0, false);
        Tracks[1]->InsertClip(SilenceClip(0.5L), 1, false);
        Tracks[1]->InsertClip(SourceClip(Sources[0], 0.5L, 1, 200, 200), 2, false);
        Tracks[2]->InsertClip(SourceClip(Sources[2], 0.25L, 0.5L, 255, 255, -40, -40), 0, false);
        // Entry 0 is the start, before any group; Groups() leaves it out of its count.
        States.push_back(State());
    }

    TState State() const {
        TState out;
        for (const auto& t : Tracks)
            out.push_back(Records(*t));
        return out;
    }

    std::vector<std::vector<uint8_t>> Sound() {
        const TWavFmt fmt = MakeWavFmt(2, 22050, 16);
        std::vector<std::vector<uint8_t>> out;
        for (const auto& t : Tracks) {
            // The buffer starts as zeros with 64 bytes to spare, so bytes the rendering leaves
            // alone are equal in two calls and cannot make the comparison fail.
            std::vector<uint8_t> buffer(SecToByte(fmt, t->Length) + 64, 0);
            t->RenderSpan(buffer.data(), fmt, 0, t->Length);
            out.push_back(std::move(buffer));
        }
        return out;
    }

    void CheckInvariants() const {
        for (const auto& t : Tracks) {
            SCOPED_TRACE("track " + std::to_string(t->TrackIndex));
            Extended sum = 0;
            for (int32_t i = 0; i < t->Count(); ++i) {
                const TOnsetu& c = *t->Clips[i];
                SCOPED_TRACE("clip " + std::to_string(i) + ": " + c.ToText());
                sum += c.Length;
                EXPECT_EQ(c.SecPerPixel, t->SecPerPixel);
                EXPECT_GE(c.Length, Steps(1) / 2); // no slivers between grid points
                // The two ends may not lie on opposite sides of the centre, so a ramp that crosses
                // it has to be split there; an end at exactly 0 fits either side.
                EXPECT_GE(c.BalanceStart * c.BalanceEnd, 0);
                if (c.Source) {
                    EXPECT_GE(c.Start, 0);
                    EXPECT_LE(c.Start + c.Length, c.Source->Length + 1e-12L);
                } else {
                    EXPECT_EQ(c.Start, 0);
                }
            }
            // Compared without a tolerance: the track's length has to equal the clip lengths added
            // up from first to last.
            EXPECT_EQ(t->Length, sum);
        }
        // Holds only while no undone group is waiting, so this check belongs after the groups are
        // redone or recorded over, not halfway through an undo.
        EXPECT_EQ(H.Cursor, H.Count());
    }

    // One command: recorded as a group when it changed anything.
    void Step(bool AllowCopy = true) {
        const int32_t before = H.Cursor;
        const TState prior = State();
        TPart& track = *Tracks[Pick(0, 2)];
        const Extended t = Time(track);
        // About one length in fifty is zero or negative, so the commands also meet empty and
        // backward ranges. The longest, 25000 steps, is some 2.27 seconds at 11025 steps a second.
        const Extended len = Steps(Pick(-500, 25000));
        int32_t command = Pick(0, 10);
        if (command == 7 && !AllowCopy) command = 1;
        switch (command) {
        case 0:
            Record(MarkSplit, [&] { track.SplitAt(t); });
            break;
        case 1:
            Record(MarkDelete, [&] { track.DeleteRange(t, len); });
            break;
        case 2:
            Record(MarkClear, [&] {
                // Both calls sit in one Record, so a single undo has to take back the deletion and
                // the insertion together.
                track.DeleteRange(t, len);
                track.InsertSpan(nullptr, t, len);
            });
            break;
        case 3:
            Record(MarkOverwrite, [&] {
                track.DeleteRange(t, len);
                // The index can equal Board.Count(), one past the last item, and is 0 while the
                // board is empty, so this also covers asking for an item that is not there.
                track.InsertSpan(Board.Items(Pick(0, Board.Count())), t, len);
            });
            break;
        case 4:
            Record(MarkInsert,
                   [&] { track.InsertSpan(Board.Items(Pick(0, Board.Count())), t, len); });
            break;
        case 5:
            Record(MarkVolume,
                   [&] { track.SetVolumeRamp(Pick(0, 255), Pick(0, 255), t, Time(track)); });
            break;
        case 6:
            // Values near the centre put the crossing close to the start of the range.
            Record(MarkBalance, [&] {
                const int32_t a = Pick(0, 2) ? Pick(-128, 127) : Pick(-2, 2);
                // A third of the ranges are short, at most 300 steps. A straight ramp from 1 to
                // -100 crosses the centre after 1/101 of its range, which in 50 steps is under
                // half a step: the case that could leave a sliver. Otherwise the end comes from
                // Time and may lie before t.
                const Extended t2 = Pick(0, 2) ? Time(track) : t + Steps(Pick(1, 300));
                track.SetBalanceRamp(a, Pick(-128, 127), t, t2);
            });
            break;
        case 7: { // copying records nothing
            Board.Clear();
            // The range was picked for one track but is taken from each non-empty track that wins
            // the coin toss, so it can lie partly or wholly outside them.
            for (const auto& other : Tracks)
                if (other->Length > 0 && Pick(0, 1)) Board.AddRange(*other, t, t + len);
            break;
        }
        case 8: {
            TWavStream* source = Pick(0, 3) ? Sources[Pick(0, 2)] : nullptr;
            Record("-,lay", [&] { track.LaySource(source); });
            break;
        }
        case 9: {
            // One time in three this is the track itself, so copying a track onto itself is
            // covered too.
            const TPart* other = Tracks[Pick(0, 2)].get();
            Record("-,copy", [&] { track.CopyFrom(other); });
            break;
        }
        default:
            Record(MarkDelete, [&] {
                for (auto& each : Tracks)
                    each->DeleteRange(t, len);
            });
            break;
        }
        // A moved cursor means a group was recorded. If it stayed put, the tracks must be exactly
        // as before, down to the last digit, since nothing was read back from a record.
        if (H.Cursor != before) {
            States.push_back(State());
        } else {
            EXPECT_EQ(State(), prior) << "a change that was not recorded";
        }
    }

    // Needs at least one group: the state being undone is dropped first, and the one below it is
    // what the tracks must return to.
    void UndoChecked() {
        H.UndoGroup(Tracks);
        States.pop_back();
        EXPECT_TRUE(SameState(State(), States.back()));
    }
    void RedoChecked(const TState& Want) {
        H.RedoGroup(Tracks);
        EXPECT_TRUE(SameState(State(), Want));
    }
    int32_t Groups() const { return static_cast<int32_t>(States.size()) - 1; }

    // All random choices draw from the one Rng, so adding, removing or reordering a call changes
    // the commands that follow for a given seed.
    int32_t Pick(int32_t Lo, int32_t Hi) {
        return std::uniform_int_distribution<int32_t>(Lo, Hi)(Rng);
    }

    std::mt19937 Rng;
    std::vector<TWavStream*> Sources;
    // Declared before Tracks, which are given a pointer to H.Lines: members are destroyed in
    // reverse order, so the lines outlive the tracks.
    TEditHistory H;
    std::vector<std::unique_ptr<TPart>> Tracks;
    TClip Board;
    std::vector<TState> States; // States[g]: after g groups

private:
    template <class F> void Record(std::string_view Mark, F&& Work) { H.RecordGroup(Mark, Work); }

    static std::unique_ptr<TOnsetu> WholeClip(TWavStream* Source) {
        auto clip = std::make_unique<TOnsetu>();
        clip->SetSource(Source);
        return clip;
    }

    // Often a clip boundary, sometimes off the grid, sometimes outside the track.
    Extended Time(const TPart& Track) {
        if (Track.Count() > 0 && Pick(0, 2) == 0) {
            // k runs from 0, the start of the track, to Count(), its end. Adding up the lengths in
            // clip order lands on the boundary itself rather than near it.
            const int32_t k = Pick(0, Track.Count());
            Extended at = 0;
            for (int32_t i = 0; i < k; ++i)
                at += Track.Clips[i]->Length;
            return at;
        }
        // Reaches half a second past the end: for a track of 2 seconds, top is 27562 steps. An
        // empty track still gives 5512, so the range is never empty.
        const auto top = static_cast<int32_t>((Track.Length + 0.5L) * 11025);
        Extended t = Steps(Pick(-200, top));
        if (Pick(0, 4) == 0) t += Steps(1) * Pick(1, 99) / 100;
        return t;
    }
};

class RandomEditTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        WritePatternWav(Dir.Path("long.wav"), 2, 22050, 16, 3 * 22050);
        // The three extra frames make the length 16003/8000 seconds, about 22054.13 steps, so this
        // source ends between grid points.
        WritePatternWav(Dir.Path("odd rate.wav"), 1, 8000, 8, 2 * 8000 + 3);
        WritePatternWav(Dir.Path("with,comma.wav"), 2, 11025, 8, 11025);
        for (const char* name : {"long.wav", "odd rate.wav", "with,comma.wav"})
            Sources.push_back(OpenSource(Dir.Path(name)));
    }
    TClipUnitScope Unit;
    TempDir Dir;
    std::vector<TWavStream*> Sources;
};

TEST_P(RandomEditTest, UndoingEveryGroupRestoresTheStartAndRedoingRestoresTheEnd) {
    const uint32_t seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEdits e(seed, Sources);
    const auto initialSound = e.Sound();

    for (int step = 0; step < 150 && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        e.Step();
        e.CheckInvariants();
        // Now and then walk back a few groups and forward again, or start over from there.
        if (e.Groups() > 0 && e.Pick(0, 9) == 0) {
            const int32_t k = e.Pick(1, std::min(5, e.Groups()));
            // Filled newest first, as the undoing goes, and read from the back when redoing. With
            // k = 2 after group 5 it holds states 5 and 4, and the redo expects 4, then 5.
            std::vector<TState> ahead;
            for (int32_t i = 0; i < k; ++i) {
                ahead.push_back(e.States.back());
                e.UndoChecked();
            }
            if (e.Pick(0, 2) == 0) {
                // Copying is ruled out because it does not go through RecordGroup and so would
                // leave the undone groups in place.
                e.Step(false); // a recording command drops the undone groups
                EXPECT_FALSE(e.H.CanRedo());
            } else {
                for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) {
                    e.RedoChecked(*it);
                    // The state actually reached is kept, not the expected one, so a difference in
                    // the last digit does not add up over repeated walks.
                    e.States.push_back(e.State());
                }
            }
            e.CheckInvariants();
        }
    }
    ASSERT_FALSE(HasFailure());
    // Guards against a run that passes because hardly any command changed anything.
    ASSERT_GT(e.Groups(), 20);

    const TState final = e.States.back();
    // Copied before the undoing, which empties States down to the start. Entry 0 is skipped
    // because no redo leads to it.
    std::vector<TState> forward(e.States.begin() + 1, e.States.end());
    while (e.Groups() > 0 && !HasFailure())
        e.UndoChecked();
    EXPECT_EQ(e.H.Cursor, 0);
    // The records may differ in a last digit, but the rendered bytes have to be identical.
    EXPECT_EQ(e.Sound(), initialSound);

    for (const TState& want : forward) {
        if (HasFailure()) break;
        e.RedoChecked(want);
    }
    EXPECT_TRUE(SameState(e.State(), final));
    EXPECT_EQ(e.H.Cursor, e.H.Count());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest,
                         ::testing::Values(1u, 2u, 3u, 42u, 1215u, 20261215u));

} // namespace
