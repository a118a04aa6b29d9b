/*
 * Runs the welcome window as one shared, lazily made controller. loadWindow builds the widgets in
 * code, and windowDidLoad then gives each of the four hover buttons a tag, an image, a URL and its
 * gradients. Button clicks reach webResourceActionWithTagOfSender through the builder's action
 * names. Every close goes through closeWindowAction, which either hides the window at once or
 * first shows a sheet hint. The hint's answer is stored in user defaults before finishClosing
 * hides the window and posts the dismissed notification. Both the launch and hint preferences
 * count as on until a false value has been stored.
 */
#include "app/QLRYVideoSplashController.h"

#include "app/VNQLHelpTrampoline.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Bundle.h"
#include "widgets/RVSimpleHoverButtonView.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

PF_DEFINE_CLASS(QLRYVideoSplashController, pf::WindowController)
{
    b.method("closeWindowAction:", &QLRYVideoSplashController::closeWindowAction);
    b.method("showAtLaunchAction:", &QLRYVideoSplashController::showAtLaunchAction);
    b.method("playMovieAction:", &QLRYVideoSplashController::playMovieAction);
    // Adapts the builder's argument list: the first argument is read as a QWidget and cast to a
    // hover button. A missing or non-button sender arrives as null, which the method ignores.
    b.method("webResourceActionWithTagOfSender:", [](QLRYVideoSplashController& self, const QVariantList& args) {
        self.webResourceActionWithTagOfSender(qobject_cast<RVSimpleHoverButtonView*>(args.value(0).value<QWidget*>()));
        return QVariant();
    });
}

namespace {

pf::Ref<QLRYVideoSplashController>& sharedSlot()
{
    static pf::Ref<QLRYVideoSplashController> shared;
    return shared;
}

pf::Ref<pf::Gradient> greyGradient(double start, double end)
{
    return std::make_shared<pf::Gradient>(pf::Color::withWhite(start, 1.0), pf::Color::withWhite(end, 1.0));
}

// A boolean user default that is on until someone turns it off.
bool boolDefaultOn(const QString& key)
{
    // An invalid QVariant means the key was never stored. For example, a fresh install reads true
    // here, and only a stored false turns the preference off.
    const QVariant value = pf::UserDefaults::standard().objectForKey(key);
    return value.isValid() ? pf::UserDefaults::standard().boolForKey(key) : true;
}

} // namespace

pf::Ref<QLRYVideoSplashController> QLRYVideoSplashController::sharedVideoSplashController()
{
    pf::Ref<QLRYVideoSplashController>& shared = sharedSlot();
    // The controller is made on the first call only; its constructor sets a nib name and builds no
    // widgets.
    if (!shared)
        shared = std::make_shared<QLRYVideoSplashController>();
    return shared;
}

bool QLRYVideoSplashController::sharedVideoSplashControllerAvailable()
{
    // Only reports whether the controller exists, without making one; it is false again after
    // releaseSharedVideoSplashController.
    return sharedSlot() != nullptr;
}

void QLRYVideoSplashController::releaseSharedVideoSplashController()
{
    // The reference is copied before the slot is reset, so the controller stays alive long enough
    // to hide its window.
    if (pf::Ref<QLRYVideoSplashController> shared = sharedSlot()) {
        sharedSlot().reset();
        if (shared->isWindowLoaded())
            shared->window()->hide();
    }
}

bool QLRYVideoSplashController::shouldDisplayWelcomeVideoAtLaunch()
{
    return boolDefaultOn(kShowAtLaunchDefault);
}

pf::Ref<pf::Gradient> QLRYVideoSplashController::version2NormalGradient()
{
    // This function-local static is built on the first call, and every button then shares that one
    // gradient object.
    static const pf::Ref<pf::Gradient> gradient = greyGradient(0.175, 0.133);
    return gradient;
}

pf::Ref<pf::Gradient> QLRYVideoSplashController::version2HoverGradient()
{
    static const pf::Ref<pf::Gradient> gradient = greyGradient(0.2, 0.3);
    return gradient;
}

pf::Ref<pf::Gradient> QLRYVideoSplashController::version2PressedGradient()
{
    static const pf::Ref<pf::Gradient> gradient = greyGradient(0.09, 0.125);
    return gradient;
}

QLRYVideoSplashController::QLRYVideoSplashController()
{
    setWindowNibName(kWindowNibName);
}

QLRYVideoSplashController::~QLRYVideoSplashController() = default;

QList<RVSimpleHoverButtonView*> QLRYVideoSplashController::hoverButtons() const
{
    return {mGettingStartedButton, mVectorTutorialsButton, mUserForumButton, mGalleryButton};
}

void QLRYVideoSplashController::loadWindow()
{
    // The window has no parent and is handed to the controller only at the end through setWindow.
    auto* window = new pf::Window(nullptr, Qt::Window);
    window->setWindowTitle(PF_LOCALIZED("Welcome To Quillory"));
    window->setStyleSheet(QStringLiteral("background-color: #2a2a2a; color: #e8e8e8;"));
    auto* content = new QWidget;
    window->setContentView(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto* title = new QLabel(PF_LOCALIZED("Welcome to Quillory"), window);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    mIntroTextField = new QLabel(PF_LOCALIZED("Draw, style and export vector illustrations and maps. "
                                              "Start with the basics, follow a tutorial, or ask other users."),
                                 window);
    mIntroTextField->setWordWrap(true);
    layout->addWidget(mIntroTextField);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Every button is fixed at 220 by 160 and placed in a 2 by 2 grid: getting started and
    // tutorials in the top row, forum and guide in the bottom row.
    auto make = [window](int row, int column, QGridLayout* into) {
        auto* button = new RVSimpleHoverButtonView(QRectF(0, 0, 220, 160), window);
        button->setFixedSize(220, 160);
        into->addWidget(button, row, column);
        return button;
    };
    mGettingStartedButton = make(0, 0, grid);
    mVectorTutorialsButton = make(0, 1, grid);
    mUserForumButton = make(1, 0, grid);
    mGalleryButton = make(1, 1, grid);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    mShowAtLaunchCheckbox = new QCheckBox(PF_LOCALIZED("Show this window when Quillory opens"), window);
    mCloseButton = new QPushButton(PF_LOCALIZED("Close"), window);
    mCloseButton->setStyleSheet(QStringLiteral("background-color: #444; padding: 4px 16px;"));
    bottom->addWidget(mShowAtLaunchCheckbox);
    bottom->addStretch(1);
    bottom->addWidget(mCloseButton);
    layout->addLayout(bottom);

    // Using the window as the context object ends these connections when the window is destroyed;
    // both handlers run with an empty sender.
    QObject::connect(mCloseButton, &QPushButton::clicked, window, [this] { closeWindowAction(); });
    QObject::connect(mShowAtLaunchCheckbox, &QCheckBox::clicked, window, [this] { showAtLaunchAction(); });
    setWindow(window);
}

void QLRYVideoSplashController::windowDidLoad()
{
    // The cast yields null for a window that is not a pf::Window, and then the close button action
    // and delegate are not set. The lines after the loop still use this->window() directly.
    auto* window = qobject_cast<pf::Window*>(this->window());
    // Every way of closing the window goes through the closing hint.
    if (window)
        window->setCloseButtonAction(this, QStringLiteral("closeWindowAction:"));
    struct Setup {
        RVSimpleHoverButtonView* button;
        int tag;
        const char* image;
        QString url;
    };
    // Tags 1 to 3 only select a URL, but tag kUserGuideTag makes the bottom-right button open the
    // bundled guide instead of its URL.
    const Setup setups[] = {
        {mGettingStartedButton, 1, "VN_Welcome-video", kGettingStartedURL},
        {mVectorTutorialsButton, 2, "VN_Welcome-tutorials 3", kTutorialsURL},
        {mUserForumButton, 3, "VN_Welcome-forum 4", kUserForumURL},
        {mGalleryButton, kUserGuideTag, "VN_Welcome-help", kUserGuideURL},
    };
    for (const Setup& setup : setups) {
        RVSimpleHoverButtonView* button = setup.button;
        button->setTag(setup.tag);
        button->setTarget(this);
        button->setAction(QStringLiteral("webResourceActionWithTagOfSender:"));
        const QString name = QString::fromUtf8(setup.image);
        // A PDF image is preferred, then SVG; when neither exists, the button keeps no content
        // image.
        QString path = pf::Bundle::main().pathForResource(name, QStringLiteral("pdf"));
        if (path.isEmpty())
            path = pf::Bundle::main().pathForResource(name, QStringLiteral("svg"));
        if (!path.isEmpty())
            button->setContentImageFile(QUrl::fromLocalFile(path));
        button->setRepresentedObject(QUrl(setup.url));
        button->setNormalGradient(version2NormalGradient());
        button->setHoverGradient(version2HoverGradient());
        button->setPressedGradient(version2PressedGradient());
    }
    if (window)
        window->setDelegate(this);
    mShowAtLaunchCheckbox->setChecked(shouldDisplayWelcomeVideoAtLaunch());
    // Sizing comes before centring so that frameGeometry reflects the final size; the frame is
    // centred on the screen's available area.
    this->window()->adjustSize();
    if (QScreen* screen = this->window()->screen()) {
        QRect frame = this->window()->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        this->window()->move(frame.topLeft());
    }
}

void QLRYVideoSplashController::showWindow(const QVariant& sender)
{
    // Called first so the window and its check box are in place before the check box is synced;
    // the null check covers a check box that was never made.
    window();
    if (mShowAtLaunchCheckbox)
        mShowAtLaunchCheckbox->setChecked(shouldDisplayWelcomeVideoAtLaunch());
    pf::WindowController::showWindow(sender);
}

void QLRYVideoSplashController::webResourceActionWithTagOfSender(RVSimpleHoverButtonView* sender)
{
    if (!sender)
        return;
    // The user guide ships with the program: it opens in the help window, also offline.
    if (sender->tag() == kUserGuideTag) {
        VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForIdentifier(VNQLHelpTrampoline::kContentsIdentifier);
        return;
    }
    const QVariant object = sender->representedObject();
    // Only a URL represented object opens anything; any other type is ignored.
    if (object.typeId() == QMetaType::QUrl)
        VNQLHelpTrampoline::sharedHelpTrampoline()->showHelpForURLString(object.toUrl().toString());
}

void QLRYVideoSplashController::closeWindowAction(const QVariant&)
{
    // A second close request, such as Ctrl+W pressed twice, does nothing while the hint is
    // showing.
    if (mCloseAlert)
        return; // the hint is up already
    // When the hint preference is false, the window hides and the notification posts with no
    // sheet.
    if (!boolDefaultOn(kShowCloseAlertDefault)) {
        finishClosing();
        return;
    }
    mCloseAlert = std::make_shared<pf::Alert>();
    mCloseAlert->setMessageText(PF_LOCALIZED("Showing \u201CWelcome To Quillory\u201D"));
    mCloseAlert->setInformativeText(
        PF_LOCALIZED("To show this window at any time, choose \u201CWelcome To Quillory\u201D from the Help menu."));
    mCloseAlert->addButton(PF_LOCALIZED("Close"));
    mCloseAlert->setShowsSuppressionButton(true);
    // The alert is still answering its button when the handler runs: the handler takes no
    // hold on it, and letting go of it waits for the next turn of the event loop.
    std::weak_ptr<pf::Alert> weakAlert = mCloseAlert;
    std::weak_ptr<pf::Object> self = weak_from_this();
    // The handler holds only weak references, so it keeps neither the alert nor the controller
    // alive. If the controller is gone, nothing happens, and the button code passed in is ignored.
    mCloseAlert->beginSheetModal(window(), [self, weakAlert](int) {
        const pf::Ref<pf::Alert> alert = weakAlert.lock();
        if (auto controller = std::static_pointer_cast<QLRYVideoSplashController>(self.lock()))
            controller->closeAlertDidEnd(alert && alert->isSuppressed());
    });
}

// The window's close button, Close in the File menu and Ctrl+W all come here.
void QLRYVideoSplashController::close()
{
    closeWindowAction();
}

void QLRYVideoSplashController::closeAlertDidEnd(bool suppressed)
{
    // Stores the opposite of the suppression box, so ticking it makes every later
    // closeWindowAction skip the hint.
    pf::UserDefaults::standard().setBool(!suppressed, kShowCloseAlertDefault);
    // Clearing mCloseAlert first lets a later close show a new hint. The queued lambda's copy of
    // the reference keeps the alert alive until the event loop runs and discards it.
    if (pf::Ref<pf::Alert> alert = std::exchange(mCloseAlert, nullptr))
        QTimer::singleShot(0, qApp, [alert] {});
    finishClosing();
}

void QLRYVideoSplashController::finishClosing()
{
    if (isWindowLoaded())
        window()->hide();
    // Posted on every close, whether or not the hint was shown, with the controller as the sender.
    pf::NotificationCenter::defaultCenter().post(kDismissedNotification, this);
}

void QLRYVideoSplashController::showAtLaunchAction(const QVariant&)
{
    if (!mShowAtLaunchCheckbox)
        return;
    pf::UserDefaults::standard().setBool(mShowAtLaunchCheckbox->isChecked(), kShowAtLaunchDefault);
    // Set only from the check box's clicked signal; the programmatic setChecked calls in
    // showWindow and windowDidLoad do not emit clicked.
    mUserHasManuallySetLaunchPreference = true;
}

void QLRYVideoSplashController::windowDidResignKey(pf::Window&)
{
    // Returns each button to its normal look so none stays highlighted after the window loses
    // focus; buttons that are null before loading are skipped.
    for (RVSimpleHoverButtonView* button : hoverButtons()) {
        if (button)
            button->setState(RVSimpleHoverButtonView::Normal);
    }
}
