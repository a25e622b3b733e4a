// The options dialog, driven through its own controls as a user would.
#include "BoxWatcher.h"
#include "DialogTestSupport.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/UEditForm.h"
#include "document/UOption.h"
#include "output/LowLVPCM.h"
#include "settings/SettingsFile.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the dialog once on Given; Act works the controls and closes it.
bool RunDialog(TForm3& Form, const DocumentSettings& Given, std::function<void(TForm3&)> Act) {
    // The driver has to exist before EditSettings, which returns only after the dialog is closed;
    // Act does that closing from inside the call. Checking Ran afterwards catches a dialog that
    // returned without Act having worked it, in which case the expectations inside Act would have
    // been skipped silently.
    TModalDriver<TForm3> driver(std::move(Act));
    const bool confirmed = Form.EditSettings(Given);
    EXPECT_TRUE(driver.Ran);
    return confirmed;
}

// Puts the text straight into the box's inner line edit. setValue would hold the number in range
// at once, and could not leave the box empty or with a text that is no number, which is what
// several tests need.
void SetSpinText(TSpinEdit* Spin, const QString& Text) {
    Spin->findChild<QLineEdit*>()->setText(Text);
}

// The common starting point. Most values fit their controls, but IntroLength 2.5 and
// OutBufferCount 0 do not: the dialog shows and returns them as 3 and 2. GridOffset lies below
// GridInterval, so it survives until a test shortens the interval. Tests that leave a control
// alone expect these numbers back, so changing one here means changing their expectations.
DocumentSettings Sample() {
    DocumentSettings s;
    s.OutputFormat = MakeWavFmt(1, 22050, 8);
    s.TrackCount = 12;
    s.GridInterval = 0.25L;
    s.GridOffset = 0.05L;
    s.ShowGrid = false;
    s.SecPerPixel = 0.02L;
    s.IntroLength = 2.5L;
    s.ScrollWhilePlaying = false;
    s.WholeColumnPeaks = true;
    s.OutBufferSize = 4096;
    s.OutBufferCount = 0;
    return s;
}

TEST(OptionDialog, WindowAndControls) {
    TForm3 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("オプション"));
    // Wider than 406 by the format group's column of the new rates and widths, taller by the
    // row of the whole-column peaks, and by the display group's two rows of the time format
    // and the fit on opening beside the output device's group.
    EXPECT_EQ(form.size(), QSize(502, 349));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The centre of a rectangle is rounded to whole pixels, so an odd width or height can put the
    // two centres one pixel apart.
    EXPECT_LE((form.frameGeometry().center() - middle).manhattanLength(), 1);
    // Being the default button is what lets Enter in one of the boxes confirm the dialog.
    EXPECT_TRUE(form.BitBtn1->isDefault());
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("OK"));

    const struct {
        QWidget* Control;
        QString Text;
        QString Tip;
        // The box the control must lie in; for the OK button this is the form itself.
        QWidget* Group;
    } controls[] = {
        {form.RadioButton1, "44100 Hz", "", form.GroupBox1},
        {form.RadioButton2, "22050 Hz", "", form.GroupBox1},
        {form.RadioButton3, "11025 Hz", "", form.GroupBox1},
        {form.RadioButton4, "ステレオ", "", form.GroupBox1},
        {form.RadioButton5, "モノラル", "", form.GroupBox1},
        {form.RadioButton6, "16 Bit", "", form.GroupBox1},
        {form.RadioButton7, " 8 Bit", "", form.GroupBox1},
        {form.RadioButton8, "48000 Hz", "", form.GroupBox1},
        {form.RadioButton9, "96000 Hz", "", form.GroupBox1},
        {form.RadioButton10, "24 Bit", "", form.GroupBox1},
        {form.RadioButton11, "32 Bit float", "", form.GroupBox1},
        {form.Label7, "トラック数", "", form.GroupBox4},
        {form.SpinEdit1, "", "同時に合成できるトラック数", form.GroupBox4},
        {form.Label4, "間隔", "", form.GroupBox2},
        {form.Edit2, "", "グリッド間隔", form.GroupBox2},
        {form.Label2, "ずらし", "", form.GroupBox2},
        {form.Edit1, "", "グリッドの微調整", form.GroupBox2},
        {form.CheckBox2, "グリッド線表示", "グリッドの微調整", form.GroupBox2},
        {form.Label8, "イントロ", "", form.GroupBox5},
        {form.SpinEdit2, "", "イントロ再生の長さ", form.GroupBox5},
        {form.Label10, "バッファサイズ", "", form.GroupBox5},
        {form.SpinEdit3, "", "大きいほど音が途切れにくい", form.GroupBox5},
        {form.Label11, "バッファ数", "", form.GroupBox5},
        {form.SpinEdit4, "", "大きいほど音が途切れにくい", form.GroupBox5},
        {form.Label5, "スケール", "", form.GroupBox3},
        {form.Edit3, "", "表示スケール", form.GroupBox3},
        {form.Label6, "(秒／ピクセル)", "", form.GroupBox3},
        {form.CheckBox1, "再生中にスクロールする", "チェックを外すと負荷が減ります",
         form.GroupBox3},
        {form.CheckBox3, "各列の最大・最小を全区間で表示",
         "縮小表示でも短い音が見えます。長い文書では表示が遅くなります", form.GroupBox3},
        {form.BitBtn1, "OK", "", &form},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE((c.Text + c.Tip).toStdString());
        // Only buttons and labels have their text compared. The spin boxes and edits are neither,
        // so the empty Text in their rows is a filler and says nothing about what they contain.
        if (const auto* button = qobject_cast<QAbstractButton*>(c.Control)) {
            EXPECT_EQ(button->text(), c.Text);
        }
        if (const auto* label = qobject_cast<QLabel*>(c.Control)) {
            EXPECT_EQ(label->text(), c.Text);
        }
        EXPECT_EQ(c.Control->toolTip(), c.Tip);
        EXPECT_TRUE(c.Group->isAncestorOf(c.Control));
        // Inside its group box and the window.
        const QRect inWindow(c.Control->mapTo(&form, QPoint(0, 0)), c.Control->size());
        // Both rectangles are mapped to the form's coordinates first, as a control's own position
        // is relative to its parent and the grid box sits inside another group box.
        EXPECT_TRUE(form.rect().contains(inWindow));
        EXPECT_TRUE(QRect(c.Group->mapTo(&form, QPoint(0, 0)), c.Group->size()).contains(inWindow));
    }
    const struct {
        QGroupBox* Box;
        QString Title;
    } groups[] = {{form.GroupBox1, "フォーマット"},
                  {form.GroupBox4, "編集"},
                  {form.GroupBox2, "グリッド"},
                  {form.GroupBox5, "再生"},
                  {form.GroupBox3, "表示"}};
    for (const auto& g : groups)
        EXPECT_EQ(g.Box->title(), g.Title);
    EXPECT_EQ(form.GroupBox2->parent(), form.GroupBox4);

    // These ranges are what other tests rely on when they give values outside them, such as 300
    // tracks held to 255 or an intro of 99 s held to 20.
    const struct {
        TSpinEdit* Spin;
        int Minimum, Maximum;
    } spins[] = {{form.SpinEdit1, 1, 255},
                 {form.SpinEdit2, 1, 20},
                 {form.SpinEdit3, 500, 44100},
                 {form.SpinEdit4, 2, 128}};
    for (const auto& s : spins) {
        EXPECT_EQ(s.Spin->minimum(), s.Minimum);
        EXPECT_EQ(s.Spin->maximum(), s.Maximum);
    }
}

TEST(OptionDialog, ShowsTheGivenSettingsAndOkTakesThemBack) {
    TForm3 form;
    const DocumentSettings given = Sample();
    // The controls are checked inside the callback, while the dialog is open; the settings it
    // gives are read from the form after it has closed.
    ASSERT_TRUE(RunDialog(form, given, [](TForm3& f) {
        EXPECT_FALSE(f.RadioButton1->isChecked());
        EXPECT_TRUE(f.RadioButton2->isChecked());
        EXPECT_FALSE(f.RadioButton3->isChecked());
        EXPECT_FALSE(f.RadioButton4->isChecked());
        EXPECT_TRUE(f.RadioButton5->isChecked());
        EXPECT_FALSE(f.RadioButton6->isChecked());
        EXPECT_TRUE(f.RadioButton7->isChecked());
        EXPECT_EQ(f.Edit2->text(), "0.25");
        EXPECT_EQ(f.Edit1->text(), "0.05");
        EXPECT_EQ(f.Edit3->text(), "0.02");
        EXPECT_EQ(f.SpinEdit1->value(), 12);
        EXPECT_EQ(f.SpinEdit2->value(), 3); // 2.5 s shown rounded
        EXPECT_EQ(f.SpinEdit3->value(), 4096);
        EXPECT_EQ(f.SpinEdit4->value(), 2); // 0 brought to the least the output takes
        EXPECT_FALSE(f.CheckBox1->isChecked());
        EXPECT_FALSE(f.CheckBox2->isChecked());
        EXPECT_TRUE(f.CheckBox3->isChecked());
        f.BitBtn1->click();
    }));
    // The result is in the form's own Settings. The given settings are passed as const and stay as
    // they were.
    const DocumentSettings& s = form.Settings;
    EXPECT_EQ(s.OutputFormat.nSamplesPerSec(), 22050u);
    EXPECT_EQ(s.OutputFormat.nChannels(), 1);
    EXPECT_EQ(s.OutputFormat.wBitsPerSample(), 8);
    EXPECT_EQ(s.TrackCount, 12);
    EXPECT_EQ(s.GridInterval, 0.25L);
    // Exact equality holds although the value went through the text "0.05", because ParseNumber
    // reads in the full precision of Extended. Reading through a double would miss 0.05L where
    // Extended is wider.
    EXPECT_EQ(s.GridOffset, 0.05L);
    EXPECT_EQ(s.SecPerPixel, 0.02L);
    // Confirming without touching the intro box still changes 2.5 to 3: what is taken back is what
    // the control shows.
    EXPECT_EQ(s.IntroLength, 3);
    EXPECT_EQ(s.OutBufferSize, 4096);
    EXPECT_EQ(s.OutBufferCount, 2);
    EXPECT_FALSE(s.ShowGrid);
    EXPECT_FALSE(s.ScrollWhilePlaying);
    EXPECT_TRUE(s.WholeColumnPeaks);
}

TEST(OptionDialog, EditedControlsGiveTheNewSettings) {
    TForm3 form;
    ASSERT_TRUE(RunDialog(form, Sample(), [](TForm3& f) {
        // Clicks one button in each of the three groups, which share one group box. If they were a
        // single exclusive group, the last click would clear the two before it.
        f.RadioButton1->click();
        f.RadioButton4->click();
        f.RadioButton6->click();
        // Each group exclusive on its own only.
        EXPECT_FALSE(f.RadioButton2->isChecked());
        EXPECT_FALSE(f.RadioButton5->isChecked());
        EXPECT_FALSE(f.RadioButton7->isChecked());
        EXPECT_TRUE(f.RadioButton1->isChecked() && f.RadioButton4->isChecked() &&
                    f.RadioButton6->isChecked());
        f.SpinEdit1->setValue(300); // held in range
        // Steps up from the 3 that is shown, not from the given 2.5, so the result is 4.
        f.SpinEdit2->stepUp();
        SetSpinText(f.SpinEdit3, "8192");
        f.SpinEdit4->setValue(128);
        // Each click flips the sample's state: scrolling and the grid go from off to on, the
        // whole-column peaks from on to off.
        f.CheckBox1->click();
        f.CheckBox2->click();
        f.CheckBox3->click();
        f.BitBtn1->click();
    }));
    const DocumentSettings& s = form.Settings;
    EXPECT_EQ(s.OutputFormat.nSamplesPerSec(), 44100u);
    EXPECT_EQ(s.OutputFormat.nChannels(), 2);
    EXPECT_EQ(s.OutputFormat.wBitsPerSample(), 16);
    // The derived fields must follow the clicked buttons: 2 channels of 2 bytes make a block of 4,
    // and 44100 blocks a second make 176400 bytes. Left over from the sample they would be 1 and
    // 22050.
    EXPECT_EQ(s.OutputFormat.nBlockAlign(), 4);
    EXPECT_EQ(s.OutputFormat.nAvgBytesPerSec(), 176400u);
    EXPECT_EQ(s.TrackCount, 255);
    EXPECT_EQ(s.IntroLength, 4);
    EXPECT_EQ(s.OutBufferSize, 8192);
    EXPECT_EQ(s.OutBufferCount, 128);
    EXPECT_TRUE(s.ScrollWhilePlaying);
    EXPECT_TRUE(s.ShowGrid);
    EXPECT_FALSE(s.WholeColumnPeaks);
}

TEST(OptionDialog, AFormatNotOfferedLeavesItsGroupEmptyAndIsKept) {
    TForm3 form;
    DocumentSettings given;
    // 32000 Hz has no button, while stereo and 16 bits do, so only the rate group opens with
    // nothing checked.
    given.OutputFormat = MakeWavFmt(2, 32000, 16);
    ASSERT_TRUE(RunDialog(form, given, [](TForm3& f) {
        for (const QRadioButton* rate :
             {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton8, f.RadioButton9})
            EXPECT_FALSE(rate->isChecked());
        EXPECT_TRUE(f.RadioButton4->isChecked());
        EXPECT_TRUE(f.RadioButton6->isChecked());
        // Changes the channels alone. The rate must then come from the given format, as no rate
        // button can supply it.
        f.RadioButton5->click();
        f.BitBtn1->click();
    }));
    EXPECT_EQ(form.Settings.OutputFormat.nSamplesPerSec(), 32000u);
    EXPECT_EQ(form.Settings.OutputFormat.nChannels(), 1);
    EXPECT_EQ(form.Settings.OutputFormat.wBitsPerSample(), 16);
    // 32000 × 1 channel × 2 bytes: the byte rate is worked out anew for mono even though the rate
    // itself was kept.
    EXPECT_EQ(form.Settings.OutputFormat.nAvgBytesPerSec(), 64000u);
}

// The rates and widths beside the first ones belong to the same groups: one rate and one
// width at a time; a width button sets the encoding with the bits.
TEST(OptionDialog, TheNewRatesAndWidthsAreShownAndTaken) {
    const struct {
        TWavFmt Given;
        // Pointers to members, because each case builds its own form and the table cannot name a
        // button of a form that does not exist yet.
        QRadioButton* TForm3::*ShownRate;
        QRadioButton* TForm3::*ShownWidth;
        QRadioButton* TForm3::*Rate;  // clicked
        QRadioButton* TForm3::*Width; // clicked
        uint32_t TakenRate;
        uint16_t TakenBits;
        bool TakenFloat;
    } cases[] = {
        {MakeWavFmt(2, 48000, 24), &TForm3::RadioButton8, &TForm3::RadioButton10,
         &TForm3::RadioButton9, &TForm3::RadioButton11, 96000, 32, true},
        {MakeWavFmt(1, 96000, 32, true), &TForm3::RadioButton9, &TForm3::RadioButton11,
         &TForm3::RadioButton1, &TForm3::RadioButton6, 44100, 16, false},
        {MakeWavFmt(2, 44100, 16), &TForm3::RadioButton1, &TForm3::RadioButton6,
         &TForm3::RadioButton8, &TForm3::RadioButton10, 48000, 24, false},
        // 32-bit integers are no document's format: no width is shown.
        {MakeWavFmt(1, 22050, 32), &TForm3::RadioButton2, nullptr, &TForm3::RadioButton3,
         &TForm3::RadioButton7, 11025, 8, false},
    };
    for (const auto& c : cases) {
        TForm3 form;
        DocumentSettings given;
        given.OutputFormat = c.Given;
        ASSERT_TRUE(RunDialog(form, given, [&](TForm3& f) {
            const std::initializer_list<QRadioButton*> rates = {
                f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton8, f.RadioButton9};
            const std::initializer_list<QRadioButton*> widths = {f.RadioButton6, f.RadioButton7,
                                                                 f.RadioButton10, f.RadioButton11};
            for (QRadioButton* b : rates)
                EXPECT_EQ(b->isChecked(), b == f.*c.ShownRate) << b->text().toStdString();
            // The null test has to come first: applying a null member pointer to the form is
            // undefined. With it, the 32-bit integer case expects every width button to be
            // unchecked.
            for (QRadioButton* b : widths)
                EXPECT_EQ(b->isChecked(), c.ShownWidth != nullptr && b == f.*c.ShownWidth)
                    << b->text().toStdString();
            (f.*c.Rate)->click();
            (f.*c.Width)->click();
            // Checked after both clicks, so this also shows that choosing a width leaves the
            // chosen rate alone.
            for (QRadioButton* b : rates)
                EXPECT_EQ(b->isChecked(), b == f.*c.Rate) << b->text().toStdString();
            for (QRadioButton* b : widths)
                EXPECT_EQ(b->isChecked(), b == f.*c.Width) << b->text().toStdString();
            f.BitBtn1->click();
        }));
        const TWavFmt& taken = form.Settings.OutputFormat;
        EXPECT_EQ(taken.nSamplesPerSec(), c.TakenRate);
        EXPECT_EQ(taken.wBitsPerSample(), c.TakenBits);
        // The second case starts from 32-bit float and picks 16 bits, so the float mark has to be
        // cleared along with the change of width. Bits alone would not show a mark left behind.
        EXPECT_EQ(taken.IsFloat(), c.TakenFloat);
        // No channel button is clicked, so the channels are the given ones: 2 × 32 / 8 = 8 bytes
        // in the first case, 1 × 16 / 8 = 2 in the second.
        EXPECT_EQ(taken.nBlockAlign(), c.Given.nChannels() * c.TakenBits / 8);
    }
}

TEST(OptionDialog, GridAndScaleTextsAreReadKeptAndHeld) {
    const struct {
        const char* Interval;
        const char* Offset;
        const char* Scale;
        // What must come out when starting from Sample. Interval and scale are held to at least
        // 0.001, the offset between 0 and the interval. The limit is the new interval, not the
        // sample's 0.25: with "0.1" and "0.5" the offset becomes 0.1. With "0.01" and "zz" the
        // offset stays at the sample's 0.05 at first, and is then cut to 0.01.
        Extended GridInterval, GridOffset, SecPerPixel;
    } cases[] = {
        {"abc", "", "x", 0.25L, 0.05L, 0.02L}, // not numbers: the given values stay
        {"0.0001", "0", "0", 0.001L, 0, 0.001L},
        {"0.1", "0.5", "0.001", 0.1L, 0.1L, 0.001L}, // offset beyond the interval
        {"0.2", "0.15", "1e-2", 0.2L, 0.15L, 0.01L},
        {"-1", "-1", "-5", 0.001L, 0, 0.001L},
        {"0.01", "zz", "2.5E+1", 0.01L, 0.01L, 25}, // the kept offset is held too
        {" 1 ", "1E-006", " 0.5", 1, 0.000001L, 0.5L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Interval) + " / " + c.Offset + " / " + c.Scale);
        TForm3 form;
        ASSERT_TRUE(RunDialog(form, Sample(), [&](TForm3& f) {
            f.Edit2->setText(QString::fromUtf8(c.Interval));
            f.Edit1->setText(QString::fromUtf8(c.Offset));
            f.Edit3->setText(QString::fromUtf8(c.Scale));
            f.BitBtn1->click();
        }));
        EXPECT_EQ(form.Settings.GridInterval, c.GridInterval);
        EXPECT_EQ(form.Settings.GridOffset, c.GridOffset);
        EXPECT_EQ(form.Settings.SecPerPixel, c.SecPerPixel);
    }
}

// Each value lies outside its control's range, the track count below and the others above, and the
// box shows the nearest end.
TEST(OptionDialog, SpinBoxesShowValuesWithinTheirRanges) {
    DocumentSettings given;
    given.TrackCount = 0;
    given.IntroLength = 99;
    given.OutBufferSize = 100000;
    given.OutBufferCount = 500;
    TForm3 form;
    ASSERT_TRUE(RunDialog(form, given, [](TForm3& f) {
        EXPECT_EQ(f.SpinEdit1->value(), 1);
        EXPECT_EQ(f.SpinEdit2->value(), 20);
        EXPECT_EQ(f.SpinEdit3->value(), 44100);
        EXPECT_EQ(f.SpinEdit4->value(), 128);
        f.BitBtn1->click();
    }));
    // Confirming takes the values shown, so settings from outside the ranges come back inside them
    // even though nothing was edited.
    EXPECT_EQ(form.Settings.TrackCount, 1);
    EXPECT_EQ(form.Settings.IntroLength, 20);
    EXPECT_EQ(form.Settings.OutBufferSize, 44100);
    EXPECT_EQ(form.Settings.OutBufferCount, 128);
}

// Whatever is typed, the dialog gives no buffer size or count that the output refuses, and no
// count of fewer than two buffers, with which the sound breaks up between blocks.
TEST(OptionDialog, NoBufferValueTheOutputRefusesCanBeChosen) {
    // The same text goes into both boxes, whose ranges differ: 1023 is a possible buffer size but
    // far above the largest count of 128.
    for (const char* typed : {"0", "1", "-5", "1023", "99999"}) {
        SCOPED_TRACE(typed);
        TForm3 form;
        ASSERT_TRUE(RunDialog(form, Sample(), [typed](TForm3& f) {
            SetSpinText(f.SpinEdit3, QString::fromLatin1(typed));
            SetSpinText(f.SpinEdit4, QString::fromLatin1(typed));
            f.BitBtn1->click();
        }));
        EXPECT_GE(form.Settings.OutBufferCount, 2);
        // The output's own setters decide what is acceptable, so the test fails if its limits and
        // the dialog's ranges drift apart. The exact values chosen are left open here.
        TLowLVPCM output;
        EXPECT_NO_THROW(output.SetNumOfBuffers(form.Settings.OutBufferCount));
        EXPECT_NO_THROW(output.SetBufferSize(static_cast<uint32_t>(form.Settings.OutBufferSize)));
    }
}

TEST(OptionDialog, SpinTextThatIsNoWholeNumberGivesTheMinimum) {
    // Read as OK is clicked, and as Enter in the box confirms the dialog without leaving it.
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "OK");
        TForm3 form;
        ASSERT_TRUE(RunDialog(form, Sample(), [enter](TForm3& f) {
            // Unlike the grid and scale texts, which fall back to the given value, an unreadable
            // spin text gives the minimum: 1 track here, not the sample's 12.
            SetSpinText(f.SpinEdit1, "");
            SetSpinText(f.SpinEdit2, " ");
            SetSpinText(f.SpinEdit4, "");
            // A whole number below the range is held within it.
            SetSpinText(f.SpinEdit3, "5");
            // Enter goes to the spin box itself, which keeps the focus, so nothing has tidied the
            // text beforehand. It reaches OK because that is the default button.
            if (enter)
                QTest::keyClick(f.SpinEdit3, Qt::Key_Return);
            else
                f.BitBtn1->click();
        }));
        EXPECT_EQ(form.Settings.TrackCount, 1);
        EXPECT_EQ(form.Settings.IntroLength, 1);
        EXPECT_EQ(form.Settings.OutBufferSize, 500);
        EXPECT_EQ(form.Settings.OutBufferCount, 2);
    }
    // Leaving a box shows what it will give.
    TForm3 form;
    SetSpinText(form.SpinEdit3, "");
    QString left;
    // Called directly because the form is never shown here, so no real change of focus can trigger
    // it. The replacement text is written into the argument.
    form.SpinEdit3->fixup(left);
    EXPECT_EQ(left, "500");
    // Value() is the spin edit's own reading, apart from Qt's value(). It has to agree with the
    // text that fixup gives, or the box would show one number and the dialog take another.
    EXPECT_EQ(form.SpinEdit3->Value(), 500);
}

TEST(OptionDialog, CancelAndEscapeReturnFalse) {
    for (const bool escape : {false, true}) {
        TForm3 form;
        const bool confirmed = RunDialog(form, Sample(), [escape](TForm3& f) {
            // Two controls are changed first, so that the dialog is left with edits pending.
            f.Edit2->setText("0.5");
            f.SpinEdit1->setValue(40);
            if (escape)
                QTest::keyClick(f.Edit2, Qt::Key_Escape);
            else
                f.BitBtn2->click();
        });
        // The returned false is what tells a cancelled dialog from a confirmed one. What
        // form.Settings holds after cancelling is not checked here.
        EXPECT_FALSE(confirmed) << escape;
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(OptionDialog, GermanLocaleShowsAndReadsTheDecimalComma) {
    // Set before the form is built and kept until after the dialog closes, since both showing the
    // numbers and reading them back depend on it.
    const TLocaleScope german(German());
    TForm3 form;
    ASSERT_TRUE(RunDialog(form, Sample(), [](TForm3& f) {
        EXPECT_EQ(f.Edit2->text(), QStringLiteral("0,25"));
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("0,02"));
        f.Edit2->setText("0,5");
        // An exponent without a separator reads the same in both locales, so this gives 0.01.
        f.Edit1->setText("1e-2");
        f.Edit3->setText("0.5"); // no number there: kept
        f.BitBtn1->click();
    }));
    EXPECT_EQ(form.Settings.GridInterval, 0.5L);
    EXPECT_EQ(form.Settings.GridOffset, 0.01L);
    // The point groups thousands in German, so "0.5" is no number and the sample's 0.02 stays. It
    // must become neither 0.5 nor, with the point dropped, 5.
    EXPECT_EQ(form.Settings.SecPerPixel, 0.02L);
}

} // namespace

namespace {

// The options command: a buffer count typed as 0 reaches the document and the settings file
// as the least the output takes, and the document plays with it.
TEST(OptionsCommand, WritesNoBufferCountTheOutputRefuses) {
    // The order of these declarations matters: locals are destroyed in reverse, so the document
    // goes first, then the settings scope, and the directory holding the files last.
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    // The document takes ownership of the test output, which stands where the sound device would,
    // so playing needs no hardware.
    TEditForm doc(nullptr, std::make_unique<TTestWaveOut>());
    doc.SetSource(FindOrOpenSource(
        dir.Write("a.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 11025)))));
    // ApplyOptions opens the dialog itself, so RunDialog cannot be used; the driver only has to be
    // in place before the command runs.
    TModalDriver<TForm3> user([](TForm3& f) {
        SetSpinText(f.SpinEdit4, "0");
        f.BitBtn1->click();
    });
    doc.ApplyOptions();
    EXPECT_EQ(doc.OutBufferCount, 2);
    DocumentSettings written;
    // An empty text means that the file was read without an error. Reading into fresh settings
    // shows that the 2 comes from the file and not from the document.
    EXPECT_TRUE(ReadSettingsFile(written).isEmpty());
    EXPECT_EQ(written.OutBufferCount, 2);
    EXPECT_NO_THROW(doc.PlayCommand(0));
    // A handle other than zero shows that playback really opened the output with the two buffers;
    // that PlayCommand did not throw would not prove it alone.
    EXPECT_NE(doc.LowLVPCM1->lhWaveOut(), 0);
    doc.StopPlayback();
}

// A settings file that cannot be written: the document has taken the values all the same, and
// the error box keeps its text and shows the reason as its detail.
TEST(OptionsCommand, ASettingsFileThatCannotBeWrittenIsReportedWithItsReason) {
    testwav::TempDir dir;
    // An ordinary file named "plain" stands where the settings path needs a directory, so creating
    // the file below it fails whatever rights the user has.
    testwav::WriteFile(dir.Path("plain"), {1});
    const TSettingsScope settings(dir.Path("plain/sorvane.ini"));
    TEditForm doc(nullptr, std::make_unique<TTestWaveOut>());
    TModalDriver<TForm3> user([](TForm3& f) {
        f.SpinEdit1->setValue(3);
        f.BitBtn1->click();
    });
    // Has to be watching before the command runs, as the error box appears during the call.
    TBoxWatcher boxes;
    RunShowingErrors([&] { doc.ApplyOptions(); });
    // The failed write does not undo the change: the track count typed in the dialog is already in
    // the document.
    EXPECT_EQ(doc.TrackCount(), 3);
    // An ASSERT, because the lines below index the first box and would read past the end of an
    // empty list.
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, SettingsWriteFailed.arg(QString::fromStdString(settings.Path)));
    // Only the name of the failed step is compared. The reason after the colon is left open, since
    // its wording can depend on the system.
    EXPECT_TRUE(boxes.Shown[0].Detail.startsWith(FileCreateStep + ": "))
        << boxes.Shown[0].Detail.toStdString();
}

} // namespace
