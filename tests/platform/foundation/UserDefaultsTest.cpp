/*
 * Exercises a property-list backed UserDefaults store, each test using a fresh temporary folder.
 * The tests cover typed getters and how they coerce stored values, the registration domain that
 * sits under the persistent one, per-thread cached answers, round trips into a new instance, and
 * saving without synchronize or at destruction. They also cover damaged or unreadable files,
 * refusal of values a property list cannot hold, change notifications merged per turn and
 * delivered on the main thread, and per-domain files beside the store. ChangeCounter listens on
 * the shared NotificationCenter, and waitUntil or spinEventLoop let deferred saves and posts run
 * before the checks. The last test works on the process-wide standard instance and removes its own
 * file at the end.
 */
#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PlatformNotifications.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Variant.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

using pf::PropertyList;
using pf::PropertyListFormat;
using pf::UserDefaults;
using quillory::test::waitUntil;

namespace {

using quillory::test::LogCapture;

// Counts the change notifications of one store and where they were delivered.
class ChangeCounter {
public:
    // Observes only notifications whose sender is this one store object. The token is kept so the
    // destructor can unregister before the lambda's captured this goes away.
    explicit ChangeCounter(const UserDefaults& defaults)
    {
        m_token = pf::NotificationCenter::defaultCenter().addObserver(
            pf::NSUserDefaultsDidChangeNotification, &defaults, [this](const pf::Notification&) {
                ++m_count;
                // Records any delivery away from the application's main thread. The notification
                // test expects this to stay false even for a change made on a worker thread.
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    m_offMainThread = true;
            });
    }
    ~ChangeCounter() { pf::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count() const { return m_count; }
    bool deliveredOffMainThread() const { return m_offMainThread; }

private:
    quint64 m_token = 0;
    // Atomic because deliveries and the test's polling reads may run on different threads.
    std::atomic<int> m_count{0};
    std::atomic<bool> m_offMainThread{false};
};

// Lets pending end-of-turn work run for a while.
void spinEventLoop(int ms = 100)
{
    // The predicate never holds, so waitUntil runs for the whole timeout and lets queued saves and
    // notifications run; its result is ignored.
    waitUntil([] { return false; }, ms);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a missing file differs from any
    // written content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    // Building the value in UTC makes stored and reread dates compare equal whatever the machine's
    // time zone.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

class UserDefaultsTest : public testing::Test {
protected:
    // Each test gets its own temporary folder, removed with the fixture, so stores never see each
    // other's files.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    // The store's domain name is this file name without .plist, as the domain-removal test checks.
    QString path() const { return m_folder.filePath(QStringLiteral("org.example.Tests.plist")); }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace

// Each row stores a value under its own name and checks every scalar getter. Booleans accept YES,
// true and nonzero numbers; strings are parsed as numbers after trimming; reals truncate toward
// zero for integers; containers give false, zero and a null string.
TEST_F(UserDefaultsTest, ScalarGettersCoerceAndDefaultAbsentKeys)
{
    // For example, " 3.75 " reads as 3 from integerForKey and 3.75 from doubleForKey, -2.5 reads
    // as -2, and 1e300 clamps to the largest qint64.
    const struct {
        const char* name;
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString;
    } cases[] = {
        {"absent", QVariant(), false, 0, 0.0, QString()},
        {"YES", QStringLiteral("YES"), true, 0, 0.0, QStringLiteral("YES")},
        {"true", QStringLiteral("true"), true, 0, 0.0, QStringLiteral("true")},
        {"NO", QStringLiteral("NO"), false, 0, 0.0, QStringLiteral("NO")},
        {"numeric string", QStringLiteral("42"), true, 42, 42.0, QStringLiteral("42")},
        {"real string", QStringLiteral(" 3.75 "), true, 3, 3.75, QStringLiteral(" 3.75 ")},
        {"zero string", QStringLiteral("0"), false, 0, 0.0, QStringLiteral("0")},
        {"zero", QVariant(0), false, 0, 0.0, QStringLiteral("0")},
        {"integer", QVariant(qlonglong(-7)), true, -7, -7.0, QStringLiteral("-7")},
        {"large integer", QVariant(qlonglong(1) << 40), true, qint64(1) << 40, double(qint64(1) << 40),
         QStringLiteral("1099511627776")},
        {"real truncates", QVariant(-2.5), true, -2, -2.5, QStringLiteral("-2.5")},
        {"short real", QVariant(0.1), true, 0, 0.1, QStringLiteral("0.1")},
        {"huge real", QVariant(1e300), true, std::numeric_limits<qint64>::max(), 1e300, QStringLiteral("1e+300")},
        {"boolean", QVariant(true), true, 1, 1.0, QStringLiteral("1")},
        {"dictionary", QVariantMap{{QStringLiteral("a"), 1}}, false, 0, 0.0, QString()},
        {"array", QVariantList{1}, false, 0, 0.0, QString()},
    };
    UserDefaults defaults(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.name);
        // Storing an invalid QVariant leaves the key without a value, so the absent row checks the
        // answers for a missing key.
        defaults.setObject(c.value, key);
        EXPECT_EQ(defaults.objectForKey(key).isValid(), c.value.isValid());
        EXPECT_EQ(defaults.boolForKey(key), c.asBool);
        EXPECT_EQ(defaults.integerForKey(key), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(key), c.asDouble);
        EXPECT_FLOAT_EQ(defaults.floatForKey(key), float(c.asDouble));
        EXPECT_EQ(defaults.stringForKey(key), c.asString);
        // Tells a null string, given for absent or container values, apart from an empty one; in
        // these rows numbers and strings give a non-null string.
        EXPECT_EQ(defaults.stringForKey(key).isNull(), c.asString.isNull());
    }
}

// Container getters return an empty result instead of converting. Text is not data, a mixed list
// is an array but not a string array, and a map is not an array.
TEST_F(UserDefaultsTest, ContainerGettersAnswerOnlyTheirOwnKind)
{
    UserDefaults defaults(path());
    // Holds a zero byte and 0xff, so the data must be kept byte for byte, not cut at the first
    // zero.
    const QByteArray bytes("\x00\x01\xff", 3);
    defaults.setObject(bytes, QStringLiteral("data"));
    defaults.setObject(QStringList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("strings"));
    defaults.setObject(QVariantList{QStringLiteral("a"), 1}, QStringLiteral("mixed"));
    defaults.setObject(QVariantMap{{QStringLiteral("k"), 2}}, QStringLiteral("map"));
    defaults.setObject(QStringLiteral("text"), QStringLiteral("text"));

    EXPECT_EQ(defaults.dataForKey(QStringLiteral("data")), bytes);
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("text")).isNull());
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("absent")).isNull());

    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("strings")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(defaults.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("mixed")).size(), 2);
    // A string list also answers as a plain array of two elements.
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("strings")).size(), 2);
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("map")).isEmpty());

    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("map")).value(QStringLiteral("k")).toInt(), 2);
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("absent")).isEmpty());
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("absent")).isValid());
}

// URLForKey takes an absolute path literally, so # stays part of the file name. It also decodes
// percent escapes in file URLs, expands a leading tilde to the home folder and keeps other
// absolute URLs as they are; a relative path or empty string gives an invalid QUrl.
TEST_F(UserDefaultsTest, URLsReadFromPathsAndURLStrings)
{
    const struct {
        QString stored;
        QUrl expected;
    } cases[] = {
        {QStringLiteral("/tmp/a b#c.txt"), QUrl::fromLocalFile(QStringLiteral("/tmp/a b#c.txt"))},
        {QStringLiteral("file:///tmp/x%20y"), QUrl::fromLocalFile(QStringLiteral("/tmp/x y"))},
        {QStringLiteral("~/Documents"), QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Documents"))},
        {QStringLiteral("https://example.org/a?b=1"), QUrl(QStringLiteral("https://example.org/a?b=1"))},
        {QStringLiteral("relative/path"), QUrl()},
        {QString(), QUrl()},
    };
    UserDefaults defaults(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.stored));
        defaults.setObject(c.stored, QStringLiteral("url"));
        EXPECT_EQ(defaults.URLForKey(QStringLiteral("url")), c.expected);
    }

    // setURL keeps a file URL as its path, so the file stays readable, and reads back equal.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/someone/Drawings/a?b.qdraw"));
    // The ? must survive as part of the file name; read back as a URL string it would begin a
    // query.
    defaults.setURL(file, QStringLiteral("saving"));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("saving")).toString(),
              QStringLiteral("/home/someone/Drawings/a?b.qdraw"));
    EXPECT_EQ(defaults.URLForKey(QStringLiteral("saving")), file);
    const QUrl web(QStringLiteral("https://example.org/x%20y"));
    defaults.setURL(web, QStringLiteral("web"));
    EXPECT_EQ(defaults.URLForKey(QStringLiteral("web")), web);
    // Setting an empty URL removes the key instead of storing an empty string.
    defaults.setURL(QUrl(), QStringLiteral("web"));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("web")).isValid());
}

// Two registerDefaults calls merge. A persistent value hides the registered one, and once it is
// removed the registered value shows through again.
TEST_F(UserDefaultsTest, RegistrationDomainAnswersUnderThePersistentDomain)
{
    UserDefaults defaults(path());
    defaults.registerDefaults({{QStringLiteral("width"), 3}, {QStringLiteral("name"), QStringLiteral("registered")}});
    defaults.registerDefaults({{QStringLiteral("flag"), true}});
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("width")), 3);

    defaults.setInteger(5, QStringLiteral("width"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("width")), 5);
    // The merged view holds both domains, with the persistent 5, stored as qlonglong, in place of
    // the registered 3.
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (QVariantMap{{QStringLiteral("width"), qlonglong(5)},
                           {QStringLiteral("name"), QStringLiteral("registered")},
                           {QStringLiteral("flag"), true}}));

    defaults.removeObjectForKey(QStringLiteral("width"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("width")), 3);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("flag")));

    // The registration domain never reaches the file.
    defaults.setBool(false, QStringLiteral("own"));
    ASSERT_TRUE(defaults.synchronize());
    // Only the persistently set key is on disk; registered width, name or flag would enlarge this
    // map.
    EXPECT_EQ(PropertyList::read(path()).toMap(), (QVariantMap{{QStringLiteral("own"), false}}));
}

// The per-thread answers never outlive a change, whichever way the value changed, and hold
// apart for two stores and two threads.
TEST_F(UserDefaultsTest, CachedAnswersFollowEveryChange)
{
    UserDefaults defaults(path());
    UserDefaults other(QDir(folder()).filePath(QStringLiteral("org.example.Other.plist")));
    const QString key = QStringLiteral("often");
    // Starts with no value at all, then follows a registration, a persistent set, a removal and
    // whole-domain replacement and removal.
    EXPECT_FALSE(defaults.cachedObjectForKey(key).isValid());
    defaults.registerDefaults({{key, 1}});
    EXPECT_EQ(defaults.cachedObjectForKey(key), QVariant(1));
    defaults.setInteger(2, key);
    EXPECT_EQ(defaults.cachedObjectForKey(key).toInt(), 2);
    // Answers are kept per store: the second store at another path never sees this store's key.
    EXPECT_FALSE(other.cachedObjectForKey(key).isValid());
    QVariant seenElsewhere;
    // A new thread has no cached answer of its own yet and must still get the current 2.
    std::thread([&] { seenElsewhere = defaults.cachedObjectForKey(key); }).join();
    EXPECT_EQ(seenElsewhere.toInt(), 2);
    defaults.removeObjectForKey(key);
    EXPECT_EQ(defaults.cachedObjectForKey(key).toInt(), 1);
    // Replacing or removing the whole persistent domain must drop cached answers too, so the
    // registered 1 shows through after removal.
    defaults.setPersistentDomain({{key, 3}}, defaults.domainName());
    EXPECT_EQ(defaults.cachedObjectForKey(key).toInt(), 3);
    defaults.removePersistentDomainForName(defaults.domainName());
    EXPECT_EQ(defaults.cachedObjectForKey(key).toInt(), 1);
}

// registerDefaultsFromFile succeeds only for a readable property list whose top level is a
// dictionary. An array, truncated XML and a missing file each return false with a non-null error.
TEST_F(UserDefaultsTest, RegistersDefaultsFromAPropertyListFile)
{
    const QString resource = QDir(folder()).filePath(QStringLiteral("Quillory_defaults.plist"));
    ASSERT_TRUE(
        PropertyList::write(QVariantMap{{QStringLiteral("gridSpacing"), 12.5}}, resource, PropertyListFormat::XML));
    const QString notADictionary = QDir(folder()).filePath(QStringLiteral("array.plist"));
    ASSERT_TRUE(PropertyList::write(QVariantList{1, 2}, notADictionary, PropertyListFormat::XML));
    const QString damaged = QDir(folder()).filePath(QStringLiteral("damaged.plist"));
    // Truncated XML that cannot be parsed.
    writeBytes(damaged, "<plist><dict><key>x");

    UserDefaults defaults(path());
    pf::Error error;
    EXPECT_TRUE(defaults.registerDefaultsFromFile(resource, &error));
    EXPECT_TRUE(error.isNull());
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(QStringLiteral("gridSpacing")), 12.5);

    for (const QString& bad : {notADictionary, damaged, QDir(folder()).filePath(QStringLiteral("missing.plist"))}) {
        SCOPED_TRACE(qPrintable(bad));
        pf::Error failure;
        EXPECT_FALSE(defaults.registerDefaultsFromFile(bad, &failure));
        EXPECT_FALSE(failure.isNull());
    }
    // Only gridSpacing from the good file is registered, so the failed loads added no keys.
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 1);
}

// Every value kind must come back from the file into a new instance. That covers nested
// containers, every byte value, text with XML special characters, tab and newline, and keys with
// spaces, slashes, markup characters, non-Latin letters, or no characters at all.
TEST_F(UserDefaultsTest, EveryValueKindSurvivesAFreshInstance)
{
    QByteArray allBytes;
    // Each byte value from 0 to 255 once, so the file format can neither drop nor alter any byte.
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    const QVariantMap values = {
        {QStringLiteral("bool"), true},
        {QStringLiteral("integer"), qlonglong(-123456789012)},
        {QStringLiteral("double"), 0.1},
        {QStringLiteral("float"), 0.5f},
        {QStringLiteral("string"), QStringLiteral("Zeichenfläche “A” <&> \t\n")},
        {QStringLiteral("emptyString"), QString(QLatin1String(""))},
        {QStringLiteral("data"), allBytes},
        {QStringLiteral("date"), utc(2023, 11, 5, 14, 30, 9)},
        {QStringLiteral("nested"),
         QVariantMap{{QStringLiteral("frame"), QStringLiteral("{{10, 20}, {300, 400}}")},
                     {QStringLiteral("collapsed"),
                      QVariantList{true, false, QVariantMap{{QStringLiteral("deep"), QByteArray("x")}}}},
                     {QStringLiteral("empty"), QVariantMap()}}},
        {QStringLiteral("array"), QVariantList{1, QStringLiteral("two"), QVariantList{3.5}, utc(2001, 1, 1, 0, 0, 0)}},
        // Keys built at run time from class and library names.
        {QStringLiteral("PWRectangleTool_cornerRadius"), 4},
        {QStringLiteral("My Library/Sub.folder_PWLIB_ITEM_VIEW_layoutMode"), 2},
        {QStringLiteral("org.quillory.key with spaces & <marks>"), QStringLiteral("v")},
        {QStringLiteral("Ünïcødé ключ"), 1},
        {QString(QLatin1String("")), QStringLiteral("empty key")},
    };
    {
        UserDefaults defaults(path());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            defaults.setObject(it.value(), it.key());
        // The writing instance is destroyed when this block ends, so the next instance reads only
        // what reached the file.
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(path());
    const QVariantMap back = reread.dictionaryRepresentation();
    // Comparing the key sets first makes a lost or renamed key fail before any value comparison.
    ASSERT_EQ(back.keys(), values.keys());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        SCOPED_TRACE(qPrintable(it.key()));
        // Compared with pf::isEqual and printed with pf::describe, so a mismatch shows both
        // values.
        EXPECT_TRUE(pf::isEqual(back.value(it.key()), it.value()))
            << qPrintable(pf::describe(back.value(it.key()))) << " != " << qPrintable(pf::describe(it.value()));
    }
    EXPECT_EQ(reread.dataForKey(QStringLiteral("data")), allBytes);
    // The date must come back as the same UTC instant.
    EXPECT_EQ(reread.objectForKey(QStringLiteral("date")).toDateTime(), utc(2023, 11, 5, 14, 30, 9));
}

// A change is written soon without synchronize, and a change made just before destruction is still
// written by the destructor.
TEST_F(UserDefaultsTest, ChangesAreSavedWithoutSynchronizeAndAtDestruction)
{
    {
        UserDefaults defaults(path());
        defaults.setInteger(1, QStringLiteral("soon"));
        // Polls the file until the deferred save has happened; synchronize is never called.
        EXPECT_TRUE(waitUntil([&] { return PropertyList::read(path()).toMap().value(QStringLiteral("soon")) == 1; }));
        // No turn of the loop passes before destruction: the destructor must write.
        defaults.setInteger(2, QStringLiteral("late"));
    }
    // Gives any leftover deferred work time to run before the file is reread.
    spinEventLoop(50);
    UserDefaults reread(path());
    EXPECT_EQ(reread.integerForKey(QStringLiteral("soon")), 1);
    EXPECT_EQ(reread.integerForKey(QStringLiteral("late")), 2);
}

// An unparsable file is moved aside with a .damaged suffix and logged. The store starts empty and
// saves new content at the original path.
TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideAndNeverOverwritten)
{
    const QByteArray garbage = "<?xml version=\"1.0\"?><plist><dict><key>lost";
    writeBytes(path(), garbage);
    LogCapture log;
    {
        UserDefaults defaults(path());
        EXPECT_FALSE(defaults.objectForKey(QStringLiteral("lost")).isValid());
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
        defaults.setBool(true, QStringLiteral("fresh"));
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".damaged")), garbage);
    // The log must say where the damaged file was put.
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral(".damaged")));
    UserDefaults reread(path());
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("fresh")));

    // A second damaged file (here a property list that is not a dictionary) does not replace
    // the first one kept aside.
    const QByteArray notADictionary = PropertyList::data(QVariantList{1}, PropertyListFormat::XML);
    // A valid property list whose top level is not a dictionary also counts as damaged.
    writeBytes(path(), notADictionary);
    {
        UserDefaults again(path());
        EXPECT_FALSE(again.boolForKey(QStringLiteral("fresh")));
        again.setInteger(3, QStringLiteral("n"));
    }
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".damaged")), garbage);
    // The first copy kept aside stays as it was; the next one gets the -2 suffix.
    EXPECT_EQ(fileBytes(path() + QStringLiteral(".damaged-2")), notADictionary);
    // The value set in the block was saved at destruction without synchronize.
    EXPECT_EQ(PropertyList::read(path()).toMap().value(QStringLiteral("n")), 3);
}

// A folder in place of the file keeps values in memory and readable, makes synchronize return
// false, and is neither renamed nor replaced.
TEST_F(UserDefaultsTest, UnreadableFileIsLeftAloneAndNotSavedOver)
{
    // A folder where the file should be cannot be read or replaced; it must not be treated as
    // damaged and moved away, and saving reports the failure.
    ASSERT_TRUE(QDir().mkpath(path()));
    LogCapture log;
    UserDefaults defaults(path());
    defaults.setBool(true, QStringLiteral("x"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("x")));
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".damaged")));
    EXPECT_FALSE(log.lines().isEmpty());
}

// Each refused setObject logs one line and leaves the stored values, the file bytes and the
// notification count unchanged.
TEST_F(UserDefaultsTest, ValuesAPropertyListCannotHoldAreRefused)
{
    UserDefaults defaults(path());
    defaults.setObject(QStringLiteral("kept"), QStringLiteral("target"));
    defaults.setInteger(1, QStringLiteral("other"));
    ASSERT_TRUE(defaults.synchronize());
    // Snapshot after a successful save; the end of the test proves nothing refused reached the
    // file.
    const QByteArray before = fileBytes(path());
    // Lets the notification from the setup writes pass before counting starts, so the counter sees
    // only what the refused calls might post.
    spinEventLoop();
    ChangeCounter changes(defaults);

    // Values with no property-list form (a point, an object, an explicit null, a URL nested in a
    // map, a control character in text, an invalid date), and keys holding a control or NUL
    // character.
    const struct {
        const char* name;
        QVariant value;
        QString key;
    } cases[] = {
        {"point", QVariant(QPointF(1, 2)), QStringLiteral("target")},
        {"object", pf::toVariant(std::make_shared<pf::Object>()), QStringLiteral("target")},
        {"explicit null", pf::null(), QStringLiteral("target")},
        {"nested URL", QVariantMap{{QStringLiteral("u"), QUrl(QStringLiteral("https://x"))}}, QStringLiteral("target")},
        {"control character",
         QStringLiteral("a\x01"
                        "b"),
         QStringLiteral("target")},
        {"invalid date", QDateTime(), QStringLiteral("target")},
        {"control character in key", QVariant(1), QStringLiteral("bad\x02key")},
        {"NUL in key", QVariant(1), QString(QChar(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        defaults.setObject(c.value, c.key);
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_EQ(defaults.objectForKey(QStringLiteral("target")).toString(), QStringLiteral("kept"));
        // For a bad key, nothing may have been stored under that key either.
        if (c.key != QStringLiteral("target"))
            EXPECT_FALSE(defaults.objectForKey(c.key).isValid());
    }
    // A whole domain with one bad value is refused as well.
    defaults.setPersistentDomain({{QStringLiteral("p"), QVariant(QPointF())}}, defaults.domainName());
    // The refused domain did not replace the existing one, so other still reads 1.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("other")), 1);

    spinEventLoop();
    // synchronize succeeds with nothing new to write, and the bytes must equal the snapshot.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_EQ(changes.count(), 0);
}

// Changes made in one turn of the event loop are merged into one notification, posted later rather
// than during the calls. Stores and removals that change nothing post nothing.
TEST_F(UserDefaultsTest, ChangesOfOneTurnPostOneNotification)
{
    UserDefaults defaults(path());
    ChangeCounter changes(defaults);
    for (int i = 0; i < 10; ++i)
        defaults.setInteger(i, QStringLiteral("key%1").arg(i));
    defaults.removeObjectForKey(QStringLiteral("key0"));
    // Nothing is posted synchronously; the notification waits for the event loop.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return changes.count() > 0; }));
    spinEventLoop();
    // Eleven changes in one turn gave exactly one notification.
    EXPECT_EQ(changes.count(), 1);

    // Storing what is already there, or removing what is absent, changes nothing.
    defaults.setInteger(5, QStringLiteral("key5"));
    defaults.removeObjectForKey(QStringLiteral("absent"));
    spinEventLoop();
    EXPECT_EQ(changes.count(), 1);

    // Storing 2.5 over the integer 5 is a real change and posts again.
    defaults.setDouble(2.5, QStringLiteral("key5"));
    EXPECT_TRUE(waitUntil([&] { return changes.count() == 2; }));

    // A change made on another thread is announced on the main thread.
    std::thread worker([&] { defaults.setBool(true, QStringLiteral("fromWorker")); });
    worker.join();
    EXPECT_TRUE(waitUntil([&] { return changes.count() == 3; }));
    EXPECT_FALSE(changes.deliveredOffMainThread());
    spinEventLoop(50);
    // No second post arrives late for the worker's change.
    EXPECT_EQ(changes.count(), 3);
}

// Removing the store's own domain deletes its file at once, keeps registered defaults visible and
// posts one change. No later save brings the file back, and setting the domain again writes a new
// file.
TEST_F(UserDefaultsTest, RemovingTheOwnPersistentDomainDeletesTheFile)
{
    UserDefaults defaults(path());
    EXPECT_EQ(defaults.domainName(), QStringLiteral("org.example.Tests"));
    defaults.registerDefaults({{QStringLiteral("a"), QStringLiteral("registered")}});
    defaults.setObject(QStringLiteral("own"), QStringLiteral("a"));
    defaults.setBool(true, QStringLiteral("b"));
    ASSERT_TRUE(defaults.synchronize());
    // The persistent keys are a and b; the registered a does not add to the count.
    EXPECT_EQ(defaults.persistentDomainForName(defaults.domainName()).size(), 2);
    ChangeCounter changes(defaults);

    defaults.removePersistentDomainForName(defaults.domainName());
    // Checked before any turn of the event loop, so the deletion happens within the call.
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("a")), QStringLiteral("registered"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("b")));
    EXPECT_TRUE(waitUntil([&] { return changes.count() == 1; }));
    spinEventLoop();
    // A deferred save must not bring the file back.
    EXPECT_FALSE(QFileInfo::exists(path()));

    defaults.setPersistentDomain({{QStringLiteral("c"), 1}}, defaults.domainName());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("c")), 1);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(PropertyList::read(path()).toMap(), (QVariantMap{{QStringLiteral("c"), qlonglong(1)}}));
}

// Any other domain name maps to name.plist in the store's folder, written on setPersistentDomain
// and deleted on removal. The store's getters never look its keys up.
TEST_F(UserDefaultsTest, OtherDomainsAreFilesBesideTheStore)
{
    UserDefaults defaults(path());
    const QVariantMap other = {{QStringLiteral("x"), QStringLiteral("y")}};
    defaults.setPersistentDomain(other, QStringLiteral("org.example.Other"));
    const QString otherPath = QDir(folder()).filePath(QStringLiteral("org.example.Other.plist"));
    // Read straight from disk without synchronize, so setting another domain writes at once.
    EXPECT_EQ(PropertyList::read(otherPath).toMap(), other);
    EXPECT_EQ(defaults.persistentDomainForName(QStringLiteral("org.example.Other")), other);
    // Another domain is not searched.
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("x")).isValid());
    defaults.removePersistentDomainForName(QStringLiteral("org.example.Other"));
    EXPECT_FALSE(QFileInfo::exists(otherPath));

    // A name that would leave the folder is refused.
    QDir sub(folder());
    ASSERT_TRUE(sub.mkpath(QStringLiteral("store")));
    UserDefaults nested(sub.filePath(QStringLiteral("store/org.example.Nested.plist")));
    // Names with parent-folder parts are refused; the checks below look for the files these names
    // would have made outside the store folder.
    nested.setPersistentDomain(other, QStringLiteral("../escaped"));
    nested.setPersistentDomain(other, QStringLiteral(".."));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("escaped.plist"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("store.plist"))));
    // Reading through such a name gives an empty map too.
    EXPECT_TRUE(nested.persistentDomainForName(QStringLiteral("../org.example.Other")).isEmpty());
}

// The standard instance is one shared object whose file lies in the generic config location under
// the test home folder. resetStandardUserDefaults writes pending changes and forgets
// registrations, and afterwards the file is read again.
TEST(UserDefaultsStandard, LivesUnderTheTestHomeAndResetsFromTheFile)
{
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(&defaults, &UserDefaults::standard());
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/org.quillory.Quillory.plist");
    EXPECT_EQ(defaults.storagePath(), expected);
    EXPECT_TRUE(defaults.storagePath().startsWith(quillory::test::homeFolder() + QLatin1Char('/')));
    EXPECT_EQ(defaults.domainName(), QStringLiteral("org.quillory.Quillory"));

    defaults.registerDefaults({{QStringLiteral("UserDefaultsTest_registered"), 1}});
    defaults.setInteger(5, QStringLiteral("UserDefaultsTest_value"));

    // Reset writes what is pending and forgets the registration.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(PropertyList::read(expected).toMap().value(QStringLiteral("UserDefaultsTest_value")), 5);
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("UserDefaultsTest_registered")).isValid());

    // After a reset the file is read anew.
    UserDefaults::resetStandardUserDefaults();
    // Written straight to disk after a reset; the next getter must pick it up.
    ASSERT_TRUE(PropertyList::write(QVariantMap{{QStringLiteral("UserDefaultsTest_value"), 9}}, expected,
                                    PropertyListFormat::XML));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("UserDefaultsTest_value")), 9);

    // Deletes the shared file so later tests and runs start without it.
    defaults.removePersistentDomainForName(defaults.domainName());
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("UserDefaultsTest_value")).isValid());
    // Lets any deferred notification or save from the removal run before the test ends.
    spinEventLoop(50);
}
