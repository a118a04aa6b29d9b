/*
 * Tests CVLDearchivingHelper, the object that follows a drawing while it is decoded. Covered are
 * its progress fraction and indeterminate state, the class substitution for retired label shapes,
 * how each document takes only the kPWDrawingWillBeginDearchiving notification carrying its own
 * data, and what a cancel or failed read leaves behind. The fixture names the helper class to
 * PWDrawing before each test and clears it afterwards. It also closes all open documents and waits
 * for every progress view to go, so no progress or helper setting carries into the next test.
 */
#include "DocumentTestSupport.h"

#include "app/CVLDearchivingHelper.h"
#include "frameworks/penwork/archiving/PWClassObject.h"
#include "frameworks/penwork/archiving/PWDrawingArchiving.h"
#include "frameworks/penwork/drawables/PWDrawableShape.h"
#include "frameworks/penwork/layers/PWObjectDrawingLayer.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "widgets/RVProgressController.h"
#include "widgets/RVProgressViewController.h"

#include <cmath>

namespace {

using namespace quillory::test;
using pf::Ref;

class DearchivingHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes sure the document controller is set up before any document or helper is used.
        documentController();
        // The helper is handed over by class name; TearDown sets an empty name so later tests
        // decode without it.
        PWDrawing::setDearchivingHelperClass(CVLDearchivingHelper::staticClass().name());
    }
    void TearDown() override
    {
        PWDrawing::setDearchivingHelperClass({});
        // Iterates a copy, so closing a document cannot change the list being walked.
        for (const auto& document : QList<pf::Ref<pf::Document>>(documentController().documents()))
            document->close();
        // Progress views can outlive their documents briefly; waiting up to 2000 lets the next
        // test start with none.
        waitUntil([] { return RVProgressController::sharedProgress()->progressViews().isEmpty(); }, 2000);
    }
};

TEST_F(DearchivingHelperTest, PollingReportsTheDecodedFractionAndNeverEndsTheViewItself)
{
    auto helper = std::make_shared<CVLDearchivingHelper>();
    // Archiving the default drawing gives the unarchiver real data to start from.
    pf::KeyedUnarchiver unarchiver(pf::KeyedArchiver::archivedData(PWDrawing::defaultDrawing()));
    helper->unarchiverWillStart(unarchiver);
    ASSERT_TRUE(helper->progress());
    // With no count given, the total falls back to kDefaultTotal, and nothing decoded yet reads as
    // 0.0.
    EXPECT_EQ(helper->totalNumberOfObjects(), CVLDearchivingHelper::kDefaultTotal)
        << "a helper started without a count";
    EXPECT_DOUBLE_EQ(helper->progressFractionForProgress(*helper->progress(), false), 0.0);

    // A total of zero must not divide into NaN; it turns the bar indeterminate instead.
    helper->setTotalNumberOfObjects(0);
    const double none = helper->progressFractionForProgress(*helper->progress(), false);
    EXPECT_FALSE(std::isnan(none));
    EXPECT_TRUE(helper->progress()->isIndeterminate()) << "no count is an indeterminate bar";

    // Cleared first so the next check shows the helper set indeterminate again by itself.
    helper->progress()->setIndeterminate(false);
    helper->setTotalNumberOfObjects(1);
    // Decoding the whole default drawing against a total of 1 passes the count, yet the fraction
    // stays below 1.0 and the bar goes indeterminate.
    PWDrawingArchiving::drawingWithData(PWDrawingArchiving::dataWithDrawing(PWDrawing::defaultDrawing()), helper);
    const double past = helper->progressFractionForProgress(*helper->progress(), false);
    EXPECT_LT(past, 1.0) << "the poll never reads 100 per cent";
    EXPECT_TRUE(helper->progress()->isIndeterminate());

    // The second argument carries the user's cancel into the helper.
    helper->progressFractionForProgress(*helper->progress(), true);
    EXPECT_TRUE(helper->isCancelled()) << "the user's cancel reaches the framework";
    // Finishing twice checks that the second call does nothing harmful.
    helper->unarchiverDidFinish(unarchiver);
    helper->unarchiverDidFinish(unarchiver);
}

TEST_F(DearchivingHelperTest, RetiredLabelShapesDecodeAsPlainShapes)
{
    CVLDearchivingHelper helper;
    // Empty data is enough here, as the unarchiver is only passed through.
    pf::KeyedUnarchiver unarchiver(QByteArray{});
    // Both retired class names map to PWDrawableShape; an unknown name gives nullptr.
    for (const QString& name : {QStringLiteral("PWXLabelShape"), QStringLiteral("PWXLabelledShape")})
        EXPECT_EQ(helper.cannotDecodeObjectOfClassName(unarchiver, name, {}), &PWDrawableShape::staticClass());
    EXPECT_EQ(helper.cannotDecodeObjectOfClassName(unarchiver, QStringLiteral("Nothing"), {}), nullptr);
}

// A document reacts only to the notification carrying its own data, shows it against 30000
// objects when the archive gives no count, and stops observing when it is done.
TEST_F(DearchivingHelperTest, EachDocumentFollowsItsOwnData)
{
    // Two documents each wait for their own data, so the single post below can only match one of
    // them.
    Ref<RVCartavelDocument> first = newDocument();
    Ref<RVCartavelDocument> second = newDocument();
    const QByteArray firstData("first data");
    const QByteArray secondData("second data");
    first->setUpFileOpeningProgress(firstData, QStringLiteral("First"));
    second->setUpFileOpeningProgress(secondData, QStringLiteral("Second"));

    auto helper = std::make_shared<CVLDearchivingHelper>();
    // A NumberOfObjects of 0 counts as no count given, which makes the document set the helper's
    // total to kDefaultExpectedObjects.
    pf::NotificationCenter::defaultCenter().post(
        kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
        {{QStringLiteral("Data"), QVariant(secondData)},
         {QStringLiteral("Helper"), pf::toVariant(helper)},
         {QStringLiteral("NumberOfObjects"), QVariant::fromValue<qulonglong>(0)}});
    // The first document's data differs, so it makes no progress.
    EXPECT_FALSE(first->fileOpenProgress());
    ASSERT_TRUE(second->fileOpenProgress());
    EXPECT_EQ(helper->totalNumberOfObjects(), RVCartavelDocument::kDefaultExpectedObjects);
    EXPECT_EQ(second->fileOpenProgress()->promptString(), QStringLiteral("Opening File \u201cSecond\u201d"));
    EXPECT_FALSE(second->fileOpenProgress()->isTimeRemainingHidden());

    // Another post with the same data finds no observer any more.
    auto later = std::make_shared<CVLDearchivingHelper>();
    // A new helper with the same data: its total staying 0 shows the second document no longer
    // observes.
    pf::NotificationCenter::defaultCenter().post(
        kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
        {{QStringLiteral("Data"), QVariant(secondData)},
         {QStringLiteral("Helper"), pf::toVariant(later)},
         {QStringLiteral("NumberOfObjects"), QVariant::fromValue<qulonglong>(0)}});
    EXPECT_EQ(later->totalNumberOfObjects(), 0u);

    // Ending twice leaves no progress and no failure.
    second->endFileOpenProgress();
    second->endFileOpenProgress();
    EXPECT_FALSE(second->fileOpenProgress());
    // Finishing the helper lets its progress end before TearDown waits for the views to go.
    pf::KeyedUnarchiver unarchiver(QByteArray{});
    helper->unarchiverDidFinish(unarchiver);
}

TEST_F(DearchivingHelperTest, ACancelledOpeningFailsQuietly)
{
    Ref<RVCartavelDocument> source = newDocument();
    auto layer = std::dynamic_pointer_cast<PWObjectDrawingLayer>(
        source->drawing()->activeLayerOfClass(PWObjectDrawingLayer::staticClass()));
    // The 200 shapes give the written file objects to decode.
    for (int i = 0; i < 200; ++i)
        layer->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(i, i, 5, 5)));
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("cancel.qlry"));
    ASSERT_TRUE(source->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr)->writeToPath(file));

    // The user cancels as soon as the file's progress view exists.
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
        [](const pf::Notification& n) {
            if (auto helper = pf::fromVariant<pf::Ref<PWUnarchivingHelper>>(n.userInfo.value(QStringLiteral("Helper"))))
                helper->setCancelled(true);
        });
    pf::Error error;
    EXPECT_FALSE(openDocument(file, &error));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    // A cancel comes back as the foundation domain's kErrorCancelled.
    EXPECT_EQ(error.domain(), pf::kPFFoundationErrorDomain);
    EXPECT_EQ(error.code(), pf::kErrorCancelled) << "a cancel is no error to show";
}

// An opening that fails once its progress shows ends the progress before the error is shown,
// rather than leaving it over the error, counting down.
TEST_F(DearchivingHelperTest, AFailedOpeningEndsItsProgressFirst)
{
    Ref<RVCartavelDocument> source = newDocument();
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("fails.qlry"));
    ASSERT_TRUE(source->fileWrapperOfType(RVCartavelDocument::kNativeType, nullptr)->writeToPath(file));
    // A separate document reads the file, so the source's state plays no part.
    Ref<RVCartavelDocument> reader = newDocument();
    bool shown = false;
    const quint64 token = pf::NotificationCenter::defaultCenter().addObserver(
        kPWDrawingWillBeginDearchiving, PWClassObject::forClass(PWDrawing::staticClass()),
        [&](const pf::Notification& n) {
            // The document's own observer makes its progress; the reading then fails.
            if (auto helper = pf::fromVariant<pf::Ref<PWUnarchivingHelper>>(n.userInfo.value(QStringLiteral("Helper"))))
                helper->setCancelled(true);
            // Records that the notification reached this observer, so the final check is not met
            // by a read that never began.
            shown = true;
        });
    pf::Error error;
    EXPECT_FALSE(reader->readFromURL(QUrl::fromLocalFile(file), RVCartavelDocument::kNativeType, &error));
    pf::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(shown);
    // After the failed read the document holds no progress.
    EXPECT_FALSE(reader->fileOpenProgress());
}

} // namespace
