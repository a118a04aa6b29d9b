/*
 * Builds the tracing options sheet in code and keeps a map of tracing parameters in step with its
 * controls and its traced preview. runModalVectorizingDialogForWindow copies the image and
 * parameters from the delegate, and setUIFromOptions pushes them into the controls and traces
 * once. Each control's action goes through storeValue, which converts and stores the value,
 * refreshes the labels and schedules a delayed trace. Cancel and Trace end the sheet, or call
 * sheetDidEnd directly when the window is not an attached sheet; only a Trace result hands the
 * parameters to the delegate. m_updatePending is shared by scheduling, tracing and sheetDidEnd, so
 * a timer firing late does nothing.
 */
#include "app/CVLVectorizingOptionsController.h"

#include "app/CVLVectorizingPreviewView.h"
#include "frameworks/penwork/tracing/ImageVectorizing.h"
#include "platform/foundation/ClassBuilder.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/Slider.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// Registers the actions under the names the sliders are given with setAction, so each name here
// must match the string passed to makeSlider; "scaleAction:" is sent to the original preview view
// instead, so it is not listed here.
PF_DEFINE_CLASS(CVLVectorizingOptionsController, pf::WindowController)
{
    using C = CVLVectorizingOptionsController;
    b.method("cancelAction:", &C::cancelAction);
    b.method("vectorizeAction:", &C::vectorizeAction);
    b.method("colorGrayscaleAction:", &C::colorGrayscaleAction);
    b.method("levelsAction:", &C::levelsAction);
    b.method("turdSizeAction:", &C::turdSizeAction);
    b.method("alphaMaxAction:", &C::alphaMaxAction);
    b.method("turnPolicyAction:", &C::turnPolicyAction);
    b.method("optimizeCurvesAction:", &C::optimizeCurvesAction);
    b.method("optimizeAmountAction:", &C::optimizeAmountAction);
}

namespace {

// Uses the class name as the translation context for every string on the sheet.
QString tr(const char* text)
{
    return QCoreApplication::translate("CVLVectorizingOptionsController", text);
}

// The value a sender stands for: a control's value, or the value itself.
QVariant senderValue(const QVariant& sender)
{
    if (sender.canConvert<QWidget*>()) {
        QWidget* widget = sender.value<QWidget*>();
        if (auto* control = qobject_cast<pf::Control*>(widget))
            return control->objectValue();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->isChecked();
    }
    return sender;
}

// Continuous sliders send their action over and over while being dragged, which is why storeValue
// schedules the trace rather than running it.
pf::Slider* makeSlider(QWidget* parent, double minimum, double maximum, const QString& action, pf::Reflective* target)
{
    auto* slider = new pf::Slider(parent);
    slider->setMinValue(minimum);
    slider->setMaxValue(maximum);
    slider->setContinuous(true);
    slider->setMinimumSize(160, 22);
    slider->setTarget(target);
    slider->setAction(action);
    return slider;
}

// Two decimals, so the alpha slider's top of 1.3334 shows as "1.33".
QString realText(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

CVLVectorizingPreviewView* CVLVectorizingOptionsController::originalImageView() const
{
    return m_originalImageView;
}
CVLVectorizingPreviewView* CVLVectorizingOptionsController::vectorImageView() const
{
    return m_vectorImageView;
}
QPushButton* CVLVectorizingOptionsController::vectorizeButton() const
{
    return m_vectorizeButton;
}

QLabel* CVLVectorizingOptionsController::noPictureLabel() const
{
    return m_noPictureLabel;
}

QLabel* CVLVectorizingOptionsController::levelsLabel() const
{
    return m_levelsLabel;
}
QRadioButton* CVLVectorizingOptionsController::colourButton() const
{
    return m_colourButton;
}

// The window is built at once, so the widget accessors are non-null as soon as the controller
// exists.
CVLVectorizingOptionsController::CVLVectorizingOptionsController()
{
    setWindowNibName(QStringLiteral("CVLVectorizingOptionsController"));
    buildWindow();
}

// Clearing the delegate first means no path that ends the sheet from here can hand parameters to
// it.
CVLVectorizingOptionsController::~CVLVectorizingOptionsController()
{
    m_delegate = nullptr;
    // The base class lets go of the window.
    if (isWindowLoaded())
        pf::Sheet::endSheet(window(), kReturnCancel);
}

void CVLVectorizingOptionsController::buildWindow()
{
    // A parentless dialog; setWindow hands it to the base class, and every control below is its
    // child.
    auto* window = new QWidget(nullptr, Qt::Dialog);
    window->setWindowTitle(tr("Trace Image"));
    auto* layout = new QVBoxLayout(window);

    auto* previews = new QHBoxLayout;
    m_originalImageView = new CVLVectorizingPreviewView(window);
    m_vectorImageView = new CVLVectorizingPreviewView(window);
    m_originalImageView->setLinkedView(m_vectorImageView);
    m_vectorImageView->setLinkedView(m_originalImageView);
    m_originalImageView->setMinimumSize(260, 260);
    m_vectorImageView->setMinimumSize(260, 260);
    previews->addWidget(m_originalImageView, 1);
    previews->addWidget(m_vectorImageView, 1);
    layout->addLayout(previews, 1);
    m_noPictureLabel = new QLabel(tr("Select one picture in the drawing to trace it."), window);
    m_noPictureLabel->setAlignment(Qt::AlignCenter);
    m_noPictureLabel->hide();
    layout->addWidget(m_noPictureLabel);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(tr("Zoom:"), window));
    // The zoom slider drives the original preview view, not this controller, and runs from 0.1 up
    // to the view's own maximum scale.
    m_scaleSlider = makeSlider(window, 0.1, CVLVectorizingPreviewView::kMaxImageScale, QStringLiteral("scaleAction:"),
                               m_originalImageView);
    zoomRow->addWidget(m_scaleSlider, 1);
    layout->addLayout(zoomRow);
    m_originalImageView->setScaleSlider(m_scaleSlider);

    auto* form = new QGridLayout;
    int row = 0;
    m_colourButton = new QRadioButton(tr("Colour"), window);
    m_greyscaleButton = new QRadioButton(tr("Greyscale"), window);
    auto* modes = new QButtonGroup(window);
    // The ids are the colour mode values: 0 traces in colour, and updateVectorImage treats any
    // other value as greyscale.
    modes->addButton(m_colourButton, 0);
    modes->addButton(m_greyscaleButton, 1);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(m_colourButton);
    modeRow->addWidget(m_greyscaleButton);
    modeRow->addStretch(1);
    form->addWidget(new QLabel(tr("Mode:"), window), row, 0);
    form->addLayout(modeRow, row++, 1, 1, 2);
    // idClicked passes the id as an int, which storeValue takes as the value itself.
    QObject::connect(modes, &QButtonGroup::idClicked, window, [this](int tag) { colorGrayscaleAction(tag); });

    // Captures by reference, so each call advances the shared row and hands its new value label
    // back through the out-parameter.
    auto addSliderRow = [&](const QString& title, pf::Slider* slider, QLabel** label) {
        *label = new QLabel(window);
        (*label)->setMinimumWidth(48);
        form->addWidget(new QLabel(title, window), row, 0);
        form->addWidget(slider, row, 1);
        form->addWidget(*label, row++, 2);
    };
    // Levels run from 1 to 8; the label shows 2 to that power, so 3 shows "8".
    m_levelsSlider = makeSlider(window, 1, 8, QStringLiteral("levelsAction:"), this);
    QLabel* label = nullptr;
    addSliderRow(tr("Levels:"), m_levelsSlider, &label);
    m_levelsLabel = label;
    m_turdSizeSlider = makeSlider(window, 0, 100, QStringLiteral("turdSizeAction:"), this);
    addSliderRow(tr("Ignore specks up to:"), m_turdSizeSlider, &label);
    m_turdSizeLabel = label;
    m_alphaMaxSlider = makeSlider(window, 0, 1.3334, QStringLiteral("alphaMaxAction:"), this);
    addSliderRow(tr("Corner smoothness:"), m_alphaMaxSlider, &label);
    m_alphaMaxLabel = label;
    m_turnPolicySlider = makeSlider(window, 0, 6, QStringLiteral("turnPolicyAction:"), this);
    addSliderRow(tr("Turn policy:"), m_turnPolicySlider, &label);
    m_turnPolicyLabel = label;
    m_optimizeCurvesCheckBox = new QCheckBox(tr("Optimise curves"), window);
    form->addWidget(m_optimizeCurvesCheckBox, row++, 1);
    // clicked hands over the new checked state as a bool.
    QObject::connect(m_optimizeCurvesCheckBox, &QCheckBox::clicked, window,
                     [this](bool on) { optimizeCurvesAction(on); });
    m_optimizeAmountSlider = makeSlider(window, 0, 1, QStringLiteral("optimizeAmountAction:"), this);
    addSliderRow(tr("Optimisation:"), m_optimizeAmountSlider, &label);
    m_optimizeAmountLabel = label;
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(tr("Cancel"), window);
    // The sheet is "Trace Image" in British English throughout; its button says what it does.
    m_vectorizeButton = new QPushButton(tr("Trace"), window);
    m_vectorizeButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_vectorizeButton);
    layout->addLayout(buttons);
    QObject::connect(m_cancelButton, &QPushButton::clicked, window, [this] { cancelAction({}); });
    QObject::connect(m_vectorizeButton, &QPushButton::clicked, window, [this] { vectorizeAction({}); });
    window->resize(640, 600);
    setWindow(window);
    // At build time the map is empty and the image null, so the controls show the defaults and the
    // traced preview is left empty.
    setUIFromOptions();
}

void CVLVectorizingOptionsController::runModalVectorizingDialogForWindow(QWidget* window,
                                                                         CVLVectorizingDelegate* delegate)
{
    m_delegate = delegate;
    // With no delegate the image is null and the map empty, so the sheet shows the defaults and
    // its Trace button is disabled.
    m_sourceImage = delegate ? delegate->vectorizingSourceImage() : QImage();
    m_options = delegate ? delegate->vectorizingOptions() : QVariantMap();
    setUIFromOptions();
    // Without a picture there is nothing to trace: the sheet says what it needs.
    const bool hasPicture = !m_sourceImage.isNull();
    m_noPictureLabel->setVisible(!hasPicture);
    m_vectorizeButton->setEnabled(hasPicture);
    QWidget* sheet = this->window();
    // A weak pointer keeps the completion from holding the controller alive; if the controller is
    // gone when the sheet ends, nothing runs.
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    auto completion = [weakSelf](int returnCode) {
        if (auto self = std::static_pointer_cast<CVLVectorizingOptionsController>(weakSelf.lock()))
            self->sheetDidEnd(returnCode);
    };
    if (window) {
        pf::Sheet::beginSheet(sheet, window, completion);
    } else {
        // With no parent window the sheet is shown application-modal on its own, and the buttons
        // then end it through sheetDidEnd directly.
        sheet->setWindowModality(Qt::ApplicationModal);
        sheet->show();
    }
}

void CVLVectorizingOptionsController::stopModalVectorizingDialog()
{
    cancelAction({});
}

void CVLVectorizingOptionsController::cancelAction(const QVariant&)
{
    // Ends the sheet through pf::Sheet only when this window is the sheet attached to its parent;
    // otherwise it finishes directly.
    if (pf::Sheet::attachedSheet(window()->parentWidget()) == window())
        pf::Sheet::endSheet(window(), kReturnCancel);
    else
        sheetDidEnd(kReturnCancel);
}

void CVLVectorizingOptionsController::vectorizeAction(const QVariant&)
{
    // Guards the path that bypasses the disabled button, for example a direct call.
    if (m_sourceImage.isNull())
        return;
    if (pf::Sheet::attachedSheet(window()->parentWidget()) == window())
        pf::Sheet::endSheet(window(), kReturnVectorize);
    else
        sheetDidEnd(kReturnVectorize);
}

void CVLVectorizingOptionsController::sheetDidEnd(int returnCode)
{
    // Clearing the flag makes a timer already queued skip its trace once the sheet has closed.
    window()->hide();
    m_updatePending = false;
    // The delegate may release this controller.
    pf::Ref<pf::Object> keep = shared_from_this();
    if (returnCode == kReturnVectorize && m_delegate)
        m_delegate->vectorizeWithOptions(m_options);
}

void CVLVectorizingOptionsController::storeValue(const QString& key, const QVariant& sender)
{
    // opticurve is stored as a bool, alphamax and opttolerance as doubles, and everything else
    // rounded to an int: a levels value of 3.6 is stored as 4, and 2.5 as 3, since lround rounds
    // halves away from zero.
    const QVariant value = senderValue(sender);
    if (key == pw::kPWTracingParam_opticurve)
        m_options.insert(key, value.toBool());
    else if (key == pw::kPWTracingParam_alphamax || key == pw::kPWTracingParam_opttolerance)
        m_options.insert(key, value.toDouble());
    else
        m_options.insert(key, int(std::lround(value.toDouble())));
    updateLabels();
    scheduleVectorImageUpdate();
}

void CVLVectorizingOptionsController::colorGrayscaleAction(const QVariant& sender)
{
    // A radio button sender becomes its mode id, 0 for Colour and 1 for Greyscale; other values
    // pass through unchanged.
    QVariant tag = sender;
    if (sender.canConvert<QWidget*>())
        if (auto* button = qobject_cast<QRadioButton*>(sender.value<QWidget*>()))
            tag = button == m_colourButton ? 0 : 1;
    storeValue(pw::kPWTracingParam_colourmode, tag);
}

void CVLVectorizingOptionsController::levelsAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_levels, sender);
}
void CVLVectorizingOptionsController::turdSizeAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_turdsize, sender);
}
void CVLVectorizingOptionsController::alphaMaxAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_alphamax, sender);
}
void CVLVectorizingOptionsController::turnPolicyAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_turnpolicy, sender);
}
void CVLVectorizingOptionsController::optimizeCurvesAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_opticurve, sender);
}
void CVLVectorizingOptionsController::optimizeAmountAction(const QVariant& sender)
{
    storeValue(pw::kPWTracingParam_opttolerance, sender);
}

void CVLVectorizingOptionsController::updateLabels()
{
    const QVariantMap defaults = pw::defaultTracingParameters();
    // Each key falls back to its default, so a partial map still fills every label.
    auto value = [&](const QString& key) { return m_options.value(key, defaults.value(key)); };
    // The levels are a precision: 2 to its power bands or colours.
    if (m_levelsLabel)
        m_levelsLabel->setText(
            QString::number(qint64(1) << std::clamp(value(pw::kPWTracingParam_levels).toInt(), 0, 62)));
    if (m_turdSizeLabel)
        m_turdSizeLabel->setText(QString::number(value(pw::kPWTracingParam_turdsize).toInt()));
    if (m_turnPolicyLabel)
        m_turnPolicyLabel->setText(QString::number(value(pw::kPWTracingParam_turnpolicy).toInt()));
    if (m_alphaMaxLabel)
        m_alphaMaxLabel->setText(realText(value(pw::kPWTracingParam_alphamax).toDouble()));
    if (m_optimizeAmountLabel)
        m_optimizeAmountLabel->setText(realText(value(pw::kPWTracingParam_opttolerance).toDouble()));
}

void CVLVectorizingOptionsController::setUIFromOptions()
{
    const QVariantMap defaults = pw::defaultTracingParameters();
    auto value = [&](const QString& key) { return m_options.value(key, defaults.value(key)); };
    if (m_levelsSlider)
        m_levelsSlider->setDoubleValue(value(pw::kPWTracingParam_levels).toDouble());
    if (m_turdSizeSlider)
        m_turdSizeSlider->setDoubleValue(value(pw::kPWTracingParam_turdsize).toDouble());
    if (m_turnPolicySlider)
        m_turnPolicySlider->setDoubleValue(value(pw::kPWTracingParam_turnpolicy).toDouble());
    if (m_alphaMaxSlider)
        m_alphaMaxSlider->setDoubleValue(value(pw::kPWTracingParam_alphamax).toDouble());
    if (m_optimizeCurvesCheckBox)
        m_optimizeCurvesCheckBox->setChecked(value(pw::kPWTracingParam_opticurve).toBool());
    if (m_optimizeAmountSlider)
        m_optimizeAmountSlider->setDoubleValue(value(pw::kPWTracingParam_opttolerance).toDouble());
    // The mode buttons show the parameters too, so what is shown is what will be traced.
    const bool colour = value(pw::kPWTracingParam_colourmode).toInt() == 0;
    if (m_colourButton && m_greyscaleButton)
        (colour ? m_colourButton : m_greyscaleButton)->setChecked(true);
    updateLabels();
    // The original preview gets the image before the synchronous trace below, so both views show
    // the same picture.
    if (m_originalImageView)
        m_originalImageView->setSourceImage(m_sourceImage);
    updateVectorImage();
}

void CVLVectorizingOptionsController::scheduleVectorImageUpdate()
{
    // Coalesces a burst: the first change starts the timer and later ones return here, so ten
    // slider moves within 120 ms give a single trace, 120 ms after the first, using the map as it
    // stands then.
    if (m_updatePending)
        return;
    m_updatePending = true;
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    // The timer's context is the application, so it can outlive the controller; the weak pointer
    // and the flag recheck skip the trace when the controller is gone or a trace or the end of the
    // sheet has already cleared the flag.
    QTimer::singleShot(kPreviewDelayMs, QCoreApplication::instance(), [weakSelf] {
        auto self = std::static_pointer_cast<CVLVectorizingOptionsController>(weakSelf.lock());
        if (self && self->m_updatePending)
            self->updateVectorImage();
    });
}

void CVLVectorizingOptionsController::updateVectorImage()
{
    // Cleared first so any timer still queued finds nothing to do.
    m_updatePending = false;
    // No image, or one without pixels: nothing to trace.
    QList<pf::Ref<PWTracedVectorObject>> traced;
    if (!m_sourceImage.isNull() && m_sourceImage.width() > 0 && m_sourceImage.height() > 0) {
        const QVariantMap defaults = pw::defaultTracingParameters();
        const int mode =
            m_options.value(pw::kPWTracingParam_colourmode, defaults.value(pw::kPWTracingParam_colourmode)).toInt();
        const int levels =
            m_options.value(pw::kPWTracingParam_levels, defaults.value(pw::kPWTracingParam_levels)).toInt();
        // Colour mode 0 takes the colour tracer; every other value takes the greyscale one, and
        // both use the levels and the whole map.
        traced = mode != 0 ? pw::vectorizeToGrayscaleWithPrecision(m_sourceImage, levels, m_options)
                           : pw::vectorizeToColourWithPrecision(m_sourceImage, levels, 3, m_options);
        // Each traced object records the parameters it was made with; null entries are skipped.
        for (const pf::Ref<PWTracedVectorObject>& vector : traced)
            if (vector)
                vector->setTracingParameters(m_options);
        // Counts only traces of a real image, which tests read through vectorImageUpdateCount.
        ++m_updateCount;
    }
    // Without a usable image the list is empty, which clears the traced preview.
    if (m_vectorImageView)
        m_vectorImageView->setVectors(traced);
}
