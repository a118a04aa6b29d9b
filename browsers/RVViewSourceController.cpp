/*
 * Shows a file's text, read-only, in a dialog. The dialog and its text view are built lazily on
 * first use by window() or textView(), in either order. beginSheetModalForWindow stores the
 * delegate, asks it for the URL, loads that file, then opens the dialog window-modal over the
 * parent's window. Loading reads at most kMaximumFileBytes and accepts only valid UTF-8. On
 * failure it logs the reason and leaves the view's earlier text in place. closeAction ends the
 * dialog and hides it.
 */
#include "browsers/RVViewSourceController.h"

#include "frameworks/penwork/support/RVLog.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/foundation/OutsideFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

// Makes closeAction reachable by the name "closeAction:" through the class builder.
PF_DEFINE_CLASS(RVViewSourceController, pf::Object)
{
    b.method("closeAction:", &RVViewSourceController::closeAction);
}

RVViewSourceController::RVViewSourceController() = default;

RVViewSourceController::~RVViewSourceController()
{
    delete m_window;
}

const QVariantMap& RVViewSourceController::sourceFormattingAttributes()
{
    // Built once, on first call. Falls back to the system fixed font when the font matched for
    // Monaco is not fixed-pitch.
    static const QVariantMap attributes = [] {
        QFont font(QStringLiteral("Monaco"), 12);
        font.setStyleHint(QFont::Monospace);
        if (!QFontInfo(font).fixedPitch())
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fallback font's size varies, so 12 points is set again after choosing.
        font.setPointSizeF(12.0);
        return QVariantMap{{QStringLiteral("font"), font}};
    }();
    return attributes;
}

void RVViewSourceController::makeWindow()
{
    m_window = new QDialog;
    m_window->setWindowTitle(QObject::tr("Source"));
    m_window->resize(720, 520);
    auto* layout = new QVBoxLayout(m_window);
    m_textView = new QPlainTextEdit(m_window);
    m_textView->setReadOnly(true);
    // Long lines run on rather than wrap.
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->document()->setDocumentMargin(16);
    m_textView->setFont(sourceFormattingAttributes().value(QStringLiteral("font")).value<QFont>());
    layout->addWidget(m_textView, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_window);
    // The Close button goes through closeAction, the same path as the named action.
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_window, [this] { closeAction({}); });
    layout->addWidget(buttons);
}

QDialog* RVViewSourceController::window()
{
    if (!m_window)
        makeWindow();
    return m_window;
}

QPlainTextEdit* RVViewSourceController::textView()
{
    // Called only so the window gets built, since building it creates m_textView.
    window();
    return m_textView;
}

void RVViewSourceController::beginSheetModalForWindow(QWidget* parentWindow, RVViewSourceControllerDelegate* delegate)
{
    m_delegate = delegate;
    QDialog* sheet = window();
    // The text loads before the dialog opens. With no delegate the URL is empty and the view is
    // cleared.
    loadTextWithContentsOfURL(loadTextURL());
    if (parentWindow) {
        sheet->setParent(parentWindow->window(), Qt::Sheet | Qt::Dialog);
        // Window-modal blocks only the parent's window, not the rest of the application.
        sheet->setWindowModality(Qt::WindowModal);
    }
    // Shows the dialog without blocking the caller.
    sheet->open();
}

QUrl RVViewSourceController::loadTextURL()
{
    return m_delegate ? m_delegate->urlForViewSourceController(*this) : QUrl();
}

bool RVViewSourceController::loadTextWithContentsOfURL(const QUrl& url)
{
    QPlainTextEdit* text = textView();
    bool loaded = true;
    // An empty URL clears the view and still counts as loaded.
    if (url.isEmpty()) {
        text->clear();
    } else {
        QString failure;
        pf::Error readError;
        const QByteArray data = pf::OutsideFile::read(url.toLocalFile(), kMaximumFileBytes, &readError);
        QString contents;
        // A null array marks a failed read, with its reason in readError.
        if (data.isNull()) {
            failure = readError.localizedFailureReason();
        } else {
            // The whole data is decoded at once without carried state. Any invalid sequence,
            // including one cut off at the end, is an error, so the file is refused rather than
            // shown with replacement characters.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            contents = decoder(data);
            if (decoder.hasError())
                failure = QStringLiteral("the file is not UTF-8 text");
        }
        if (failure.isEmpty()) {
            text->setPlainText(contents);
        } else {
            RVLog(kFileEvent, QStringLiteral("url could not be loaded, error = %1 (%2)").arg(failure, url.toString()));
            // The view keeps what it showed before. The caller only learns of the failure from the
            // return value.
            loaded = false;
        }
    }
    // Puts new text at its start rather than wherever the last cursor was.
    text->moveCursor(QTextCursor::Start);
    text->ensureCursorVisible();
    return loaded;
}

void RVViewSourceController::closeAction(const QVariant&)
{
    // Closing before any window was built does nothing.
    if (m_window) {
        m_window->done(1);
        m_window->hide();
    }
}
