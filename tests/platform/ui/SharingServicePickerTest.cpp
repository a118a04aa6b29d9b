// Handing a picture to the desktop: the clipboard and the mail program.
#include <gtest/gtest.h>

#include "platform/ui/SharingServicePicker.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

// Writes a single 50 by 40 point page to a memory buffer, so the tests have real PDF bytes to hand
// over and compare.
QByteArray onePagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(50, 40), QPageSize::Point));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 200, 200), Qt::red);
    painter.end();
    return buffer.data();
}

// Keeps the order of the services, so a list comparison also checks which service comes first.
QStringList titles(const QList<pf::SharingServicePicker::Service>& services)
{
    QStringList list;
    for (const auto& service : services)
        list.append(service.title);
    return list;
}

} // namespace

TEST(SharingServicePicker, CopyPutsThePdfAndABitmapOnTheClipboard)
{
    // The clipboard must carry the exact PDF bytes under application/pdf as well as an image form.
    const QByteArray pdf = onePagePdf();
    pf::SharingServicePicker picker(pdf, QStringLiteral("Map"));
    const auto services = picker.services();
    ASSERT_FALSE(services.isEmpty());
    ASSERT_EQ(services.first().title, QStringLiteral("Copy"));
    ASSERT_TRUE(services.first().perform());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("application/pdf")), pdf);
    EXPECT_TRUE(data->hasImage());
}

TEST(SharingServicePicker, MailIsOfferedWithTheMailProgramAndGetsTheAttachment)
{
    // PATH points at an empty temporary folder, so no xdg-email is found and only Copy is offered.
    // services() is asked again after the script exists, so the program is looked up on each call.
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    qputenv("PATH", bin.path().toUtf8());
    pf::SharingServicePicker picker(onePagePdf(), QStringLiteral("../Roads/Map"));
    EXPECT_EQ(titles(picker.services()), QStringList{QStringLiteral("Copy")}) << "no mail program, no Email";

    // A stand-in mail program that writes down what it was given.
    const QString record = QDir(bin.path()).filePath(QStringLiteral("arguments.txt"));
    QFile program(QDir(bin.path()).filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The script writes each argument on its own line to a .tmp file and then moves it into place,
    // so the record appears only when complete and the wait below cannot read a half-written file.
    program.write(
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    program.close();
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto services = picker.services();
    ASSERT_EQ(titles(services), (QStringList{QStringLiteral("Copy"), QStringLiteral("Email")}));
    EXPECT_TRUE(services.at(1).perform());
    // PATH is restored once the mail program has been started, before waiting for its record.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return QFile::exists(record); }, 5000));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The title "../Roads/Map" becomes "_Roads_Map.pdf" inside the attachment folder, and the
    // recorded arguments must match what mailArguments builds for that path and title.
    const QString attachment =
        QDir(pf::SharingServicePicker::attachmentFolder()).filePath(QStringLiteral("_Roads_Map.pdf"));
    EXPECT_EQ(arguments, pf::SharingServicePicker::mailArguments(attachment, QStringLiteral("../Roads/Map")));
    QFile pdf(attachment);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST(SharingServicePicker, AttachmentNamesStayInTheirFolder)
{
    // Slashes become underscores, ".." and an empty title fall back to "Drawing.pdf", and a
    // leading dot is dropped, so no name leaves the attachment folder or comes out hidden.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Map"), QStringLiteral("Map.pdf")},
        {QStringLiteral("a/b"), QStringLiteral("a_b.pdf")},
        {QStringLiteral(".."), QStringLiteral("Drawing.pdf")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden.pdf")},
        {QString(), QStringLiteral("Drawing.pdf")},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(pf::SharingServicePicker::attachmentFileName(title), name) << qPrintable(title);
}
