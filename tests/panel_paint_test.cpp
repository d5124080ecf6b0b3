/*
 * Widget tests of panel drawing. PanelPicture renders its SVG once per size and pixel ratio and
 * reuses the pixmap. Form repaints copy that pixmap without rendering again. Setting a label or
 * lamp to the value it already has paints nothing. The fixture shows a full control form with its
 * settings file in a temporary directory and waits for the first render before each test.
 */
#include "FormParts.h"
#include "PaintCounter.h"
#include "gui/ControlForm.h"
#include "gui/PanelImage.h"
#include "gui/PanelPicture.h"
#include "gui/PanelShape.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PanelPaint : public ::testing::Test {
protected:
    // Declared before form, so the directory exists when the form is built and is removed only
    // after the form is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<TControlForm> form = std::make_unique<TControlForm>(
        ControlFormOptions{dir.filePath("K472_settings.xml"), false, QSize(1920, 1080)});
    PanelImage *image = nullptr;
    PaintCounter paints;

    void SetUp() override
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        image = form->findChild<PanelImage *>(QStringLiteral("PanelImage"));
        ASSERT_TRUE(image);
        // The first render may come after exposure, so the test waits up to 3 s for it; later
        // render counts start from 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return image->picture().renders() == 1; }, 3000));
    }

    // Waits until a pending repaint of the window has run: a widget updated now is painted in
    // the same pass as every update asked for before it.
    bool repaintPassDone(QWidget *marker)
    {
        paints.watch(marker);
        // The count is read before the update, so an earlier paint cannot satisfy the wait.
        const int before = paints[marker];
        marker->update();
        return QTest::qWaitFor([&] { return paints[marker] > before; }, 3000);
    }
};

} // namespace

TEST(PanelPictureTest, RendersOncePerSizeAndPixelRatio)
{
    PanelPicture picture(QStringLiteral(":/panel.svg"));
    const QSize size(713, 349);
    EXPECT_EQ(picture.pixmap(size, 1).size(), size);
    // The same size and ratio again hit the cache: still one render.
    picture.pixmap(size, 1);
    EXPECT_EQ(picture.renders(), 1);

    // Sharp at a scale factor of 2: one picture pixel per device pixel.
    const QPixmap &sharp = picture.pixmap(size, 2);
    // At ratio 2 the pixmap has twice the pixels of the logical size.
    EXPECT_EQ(sharp.size(), size * 2);
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    picture.pixmap(size, 2);
    EXPECT_EQ(picture.renders(), 2);

    // A new size renders again, making three renders in all.
    picture.pixmap(QSize(400, 200), 2);
    EXPECT_EQ(picture.renders(), 3);
}

TEST_F(PanelPaint, PaintsCopyThePictureWithoutRenderingItAgain)
{
    paints.watch(image);
    for (const char *text : {"1.00000", "2.00000", "3.00000"}) {
        label(*form, "CurrentReading")->setText(QLatin1String(text));
        // Each text change must be painted before the next one, so every change gives its own pass
        // over the image.
        ASSERT_TRUE(repaintPassDone(label(*form, "SendLabel")));
    }
    form->repaint();
    // Three passes plus the forced repaint give at least 4 paints of the image, yet still one
    // render.
    EXPECT_GE(paints[image], 4);
    EXPECT_EQ(image->picture().renders(), 1);
}

TEST_F(PanelPaint, TheSameValueAgainRepaintsNothing)
{
    paints.watch(label(*form, "Status"));
    paints.watch(shape(*form, "TxLED"));

    form->StatusMessage(QStringLiteral("Ready"));
    shape(*form, "TxLED")->setFill(0xAA00FF00);
    ASSERT_TRUE(repaintPassDone(label(*form, "SendLabel")));
    const int status = paints[label(*form, "Status")];
    const int lamp = paints[shape(*form, "TxLED")];
    EXPECT_GE(status, 1);
    EXPECT_GE(lamp, 1);

    // The same status text and lamp fill again should request no repaint, so the counts checked
    // below stay unchanged.
    form->StatusMessage(QStringLiteral("Ready"));
    shape(*form, "TxLED")->setFill(0xAA00FF00);
    shape(*form, "Vdc_LED")->setStroke(shape(*form, "Vdc_LED")->stroke(), 6);
    ASSERT_TRUE(repaintPassDone(label(*form, "SendLabel")));
    EXPECT_EQ(paints[label(*form, "Status")], status);
    EXPECT_EQ(paints[shape(*form, "TxLED")], lamp);
}
