// The frame's Play menu and play buttons: captions, tooltips and Tags in toolbar order, the
// enabling that follows the active document, and each control reaching its document's
// command with its mode. A test device plays; its buffers finish only when told.
#include "BoxWatcher.h"
#include "SoundDocument.h"
#include "TestWaveOut.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PlayCommands : public testing::Test {
protected:
    void SetUp() override {
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
        Form.show();
    }
    // A document of 10 s of sound with a track selection from 2 s to 5 s.
    TEditForm* NewDocumentWithSound() { return ::NewDocumentWithSound(Form, Dir); }

    testwav::TempDir Dir;
    TForm1 Form;
};

TEST_F(PlayCommands, PlayMenuAndButtonsInOrderWithCaptionsTooltipsAndTags) {
    EXPECT_EQ(Form.E1->title(), QStringLiteral("再生(&P)"));
    EXPECT_EQ(Form.E1->actions(), QList<QAction*>({Form.P1, Form.S1, Form.S2}));
    EXPECT_EQ(Form.P1->text(), QStringLiteral("再生(&P)"));
    EXPECT_EQ(Form.S1->text(), QStringLiteral("選択範囲再生(&S)"));
    EXPECT_EQ(Form.S2->text(), QStringLiteral("停止(&S)"));

    const struct {
        QToolButton* Button;
        const char* Hint;
        int Tag; // -1: none
    } buttons[] = {
        {Form.ToolButton15, "再生", 0},
        {Form.ToolButton17, "停止", -1},
        {Form.ToolButton16, "選択範囲再生", 0},
        {Form.ToolButton22, "", 1},
        {Form.ToolButton28, "", 2},
        {Form.ToolButton23, "イントロ　選択範囲まで再生", 1},
        {Form.ToolButton24, "イントロ　選択開始位置から再生", 3},
        {Form.ToolButton25, "イントロ　選択終了位置まで再生", 4},
        {Form.ToolButton26, "イントロ　選択範囲から再生", 2},
    };
    QList<QToolButton*> order;
    for (QAction* place : Form.ToolBar1->actions())
        if (auto* button = qobject_cast<QToolButton*>(Form.ToolBar1->widgetForAction(place)))
            if (button->property("Tag").isValid() || button == Form.ToolButton17)
                order.push_back(button);
    ASSERT_EQ(order.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(buttons[i].Hint);
        EXPECT_EQ(order[i], buttons[i].Button);
        EXPECT_EQ(buttons[i].Button->toolTip(), QString::fromUtf8(buttons[i].Hint));
        if (buttons[i].Tag >= 0) {
            EXPECT_EQ(buttons[i].Button->property("Tag").toInt(), buttons[i].Tag);
        }
        EXPECT_FALSE(buttons[i].Button->icon().isNull());
        EXPECT_FALSE(buttons[i].Button->isEnabled()); // no document yet
    }
    for (QAction* item : {Form.P1, Form.S1, Form.S2})
        EXPECT_FALSE(item->isEnabled());
    // Without a document the commands do nothing.
    Form.P1->trigger();
    Form.S2->trigger();
    Form.ToolButton26->click();
}

TEST_F(PlayCommands, EachControlRunsItsCommandAndTheEnablingFollowsPlaying) {
    TEditForm* document = NewDocumentWithSound();
    const auto open = [document] { return document->LowLVPCM1->lhWaveOut() != 0; };
    const auto expectEnabled = [this](bool Playing) {
        EXPECT_EQ(Form.P1->isEnabled(), !Playing);
        EXPECT_EQ(Form.ToolButton15->isEnabled(), !Playing);
        EXPECT_EQ(Form.S2->isEnabled(), Playing);
        EXPECT_EQ(Form.ToolButton17->isEnabled(), Playing);
        for (QToolButton* button :
             {Form.ToolButton22, Form.ToolButton28, Form.ToolButton16, Form.ToolButton23,
              Form.ToolButton24, Form.ToolButton25, Form.ToolButton26})
            EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(Form.S1->isEnabled());
    };
    expectEnabled(false);

    Form.ToolButton15->click();
    EXPECT_TRUE(open());
    EXPECT_EQ(document->PlayStart, 0);
    expectEnabled(true);
    Form.ToolButton17->click(); // pause
    EXPECT_TRUE(open());
    expectEnabled(false);
    Form.P1->trigger(); // resume
    expectEnabled(true);
    Form.S2->trigger();
    expectEnabled(false);

    Form.ToolButton28->click(); // stop, cursor to the end
    EXPECT_FALSE(open());
    EXPECT_EQ(document->Position.Get(), document->DocLength);
    Form.ToolButton22->click(); // to the start
    EXPECT_EQ(document->Position.Get(), 0);

    // The selection buttons pass their Tags: 2 s to 5 s with an intro of 3 s.
    const struct {
        QToolButton* Button;
        Extended Start, End;
    } spans[] = {{Form.ToolButton16, 2, 5},
                 {Form.ToolButton23, 0, 2},
                 {Form.ToolButton24, 2, 5},
                 {Form.ToolButton25, 2, 5},
                 {Form.ToolButton26, 5, 8}};
    document->IntroLength = 3;
    for (const auto& span : spans) {
        SCOPED_TRACE(span.Button->toolTip().toStdString());
        span.Button->click();
        EXPECT_TRUE(open());
        EXPECT_FALSE(document->MixAllTracks);
        EXPECT_EQ(document->PlayStart, QuantizeSec(span.Start));
        EXPECT_EQ(document->PlayEnd, QuantizeSec(span.End));
        expectEnabled(true);
    }
    Form.S1->trigger();
    EXPECT_EQ(document->PlayEnd, QuantizeSec(5));
    document->StopPlayback();
    expectEnabled(false);
}

// A play the output refuses (no buffers) reports its error and leaves the document idle: Play
// offered again, Stop not, no timer running.
TEST_F(PlayCommands, AFailedPlayLeavesTheDocumentIdle) {
    TEditForm* document = NewDocumentWithSound();
    document->OutBufferCount = 0;
    for (QToolButton* button : {Form.ToolButton15, Form.ToolButton16, Form.ToolButton23}) {
        SCOPED_TRACE(button->toolTip().toStdString());
        TBoxWatcher boxes;
        button->click();
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("NumOfBuffers が範囲外です"));
        EXPECT_FALSE(document->Playing);
        EXPECT_FALSE(document->Timer1->isActive());
        EXPECT_EQ(document->LowLVPCM1->lhWaveOut(), 0);
        EXPECT_TRUE(Form.P1->isEnabled());
        EXPECT_TRUE(Form.ToolButton15->isEnabled());
        EXPECT_FALSE(Form.S2->isEnabled());
        EXPECT_FALSE(Form.ToolButton17->isEnabled());
    }
}

// Only another document becoming active, or closing, stops a document's sound: not the frame
// losing the focus to another program, nor its being minimised.
TEST_F(PlayCommands, LeavingOrMinimisingTheFrameKeepsPlaying) {
    TEditForm* document = NewDocumentWithSound();
    Form.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return Form.isActiveWindow(); }, std::chrono::seconds(5),
                          [] { QApplication::processEvents(); }));
    Form.ToolButton15->click();
    ASSERT_TRUE(document->Playing);
    const Extended started = document->PlayStart;

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return other.isActiveWindow(); }, std::chrono::seconds(5),
                          [] { QApplication::processEvents(); }));
    EXPECT_TRUE(document->OutputRunning()) << "another program in front";
    Form.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(document->OutputRunning()) << "the frame minimised";
    EXPECT_EQ(Form.ActiveDocument(), document);

    // A second document becoming active does stop it, back where it started.
    Form.showNormal();
    Form.activateWindow();
    QApplication::processEvents();
    Form.NewDocument();
    EXPECT_FALSE(document->Playing);
    EXPECT_EQ(document->LowLVPCM1->lhWaveOut(), 0);
    EXPECT_EQ(document->Position.Get(), started);
}

// A paused document looks paused: the status bar says so and the play button stays down,
// its tooltip saying that it resumes; playing or stopped, neither.
TEST_F(PlayCommands, APausedDocumentLooksPaused) {
    TEditForm* document = NewDocumentWithSound();
    const auto pausedShown = [document] {
        for (const QLabel* label : document->StatusBar1->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("一時停止中")) return label->isVisibleTo(document);
        return false;
    };
    const struct {
        const char* What;
        QAction* Action;
        bool Paused;
    } steps[] = {{"playing", Form.P1, false},
                 {"paused", Form.S2, true},
                 {"resumed", Form.P1, false},
                 {"paused again", Form.S2, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Action->trigger();
        EXPECT_EQ(pausedShown(), step.Paused);
        EXPECT_EQ(Form.ToolButton15->isChecked(), step.Paused);
        EXPECT_EQ(Form.ToolButton15->toolTip(),
                  step.Paused ? QStringLiteral("再生 (一時停止中)") : QStringLiteral("再生"));
    }
    document->StopPlayback();
    EXPECT_FALSE(pausedShown());
    EXPECT_FALSE(Form.ToolButton15->isChecked());
}

} // namespace
