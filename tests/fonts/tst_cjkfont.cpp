// SPDX-License-Identifier: MIT
// The tool's built-in CJK font (resources/fonts/, made by
// scripts/make-cjk-subset.py): it holds every character of every text the
// tool can show, it is the font those texts are drawn in, and a character it
// lacks is still drawn by a system font instead of as a box.
#include "cjkfont.h"
#include "twips.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString kSourceDir = QStringLiteral(KSW560M_SOURCE_DIR);
const char *const kRegenerate = "run scripts/make-cjk-subset.py and commit resources/fonts/";

// --- what the tool can show ------------------------------------------------------

// The source, translation and plural texts of a Linguist file.
QStringList tsTexts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()
            && (xml.name() == u"source" || xml.name() == u"translation" || xml.name() == u"numerusform"))
            out << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (xml.hasError())
        out << QString(); // read_ts() reports it
    return out;
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QString unescape(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c != u'\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar n = body[++i];
        if (n == u'u' || n == u'U') {
            const int width = n == u'u' ? 4 : 8;
            const char32_t code = body.mid(i + 1, width).toUInt(nullptr, 16);
            out += QString::fromUcs4(&code, 1);
            i += width;
        } else if (n == u'x') {
            qsizetype j = i + 1;
            while (j < body.size() && isxdigit(body[j].toLatin1()))
                ++j;
            const char32_t code = body.mid(i + 1, j - i - 1).toUInt(nullptr, 16);
            out += QString::fromUcs4(&code, 1);
            i = j - 1;
        } else if (n == u'n' || n == u't' || n == u'r') {
            out += u' '; // control characters are not drawn
        } else {
            out += n; // \" \' \\ and the rest stand for themselves or for nothing drawn
        }
    }
    return out;
}

// The contents of the string and character literals of C++ source text;
// comments are skipped.
QStringList cppLiterals(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (text.mid(i, 2) == u"//") {
            i = text.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (text.mid(i, 2) == u"/*") {
            i = text.indexOf(u"*/", i + 2);
            if (i < 0)
                break;
            i += 2;
        } else if (text.mid(i, 2) == u"R\""
                   && (i == 0 || !isIdentifierChar(text[i - 1]) || u"uUL8"_qs.contains(text[i - 1]))) {
            const qsizetype open = text.indexOf(u'(', i);
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = text.indexOf(close, open);
            if (end < 0)
                break;
            out << text.mid(open + 1, end - open - 1);
            i = end + close.size();
        } else if (c == u'"' || c == u'\'') {
            if (c == u'\'') { // a digit separator (1'000) is no literal
                qsizetype j = i;
                while (j > 0 && (isIdentifierChar(text[j - 1]) || text[j - 1] == u'\''))
                    --j;
                if (j < i && text[j].isDigit()) {
                    ++i;
                    continue;
                }
            }
            qsizetype j = i + 1;
            while (j < n && text[j] != c)
                j += text[j] == u'\\' ? 2 : 1;
            out << unescape(QStringView(text).mid(i + 1, j - i - 1));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Every file whose texts the tool can show: the Linguist files and the sources.
QStringList textFiles()
{
    QStringList files;
    QDirIterator ts(kSourceDir + QStringLiteral("/translations"), {QStringLiteral("*.ts")}, QDir::Files);
    while (ts.hasNext())
        files << ts.next();
    QDirIterator src(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
    while (src.hasNext())
        files << src.next();
    files.sort();
    return files;
}

QStringList textsOf(const QString &path)
{
    if (path.endsWith(u".ts"))
        return tsTexts(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return cppLiterals(QString::fromUtf8(f.readAll()));
}

// --- how it is drawn -------------------------------------------------------------

// (family, glyph index) of each character of `text` as a widget draws it in `font`.
QList<QPair<QString, quint32>> drawn(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QPair<QString, quint32>> out;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            out.append({run.rawFont().familyName(), glyph});
    return out;
}

} // namespace

class TestCjkFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void literalsFound_data();
    void literalsFound();
    void everyTextCovered_data();
    void everyTextCovered();
    void textsDrawnInIt_data();
    void textsDrawnInIt();
    void otherCharacterFallsBack_data();
    void otherCharacterFallsBack();

private:
    QRawFont m_regular, m_bold;
};

void TestCjkFont::initTestCase()
{
    QVERIFY(cjkfont::install());
    m_regular.loadFromData(cjkfont::data(QStringLiteral("Regular")), 12, QFont::PreferDefaultHinting);
    m_bold.loadFromData(cjkfont::data(QStringLiteral("Bold")), 12, QFont::PreferDefaultHinting);
    QVERIFY(m_regular.isValid());
    QVERIFY(m_bold.isValid());
    QCOMPARE(m_regular.familyName(), cjkfont::family());
    QCOMPARE(m_bold.familyName(), cjkfont::family());
    QCOMPARE(m_bold.weight(), int(QFont::Bold));
}

// The scan of the sources finds what the compiler would: a missed literal
// would let a character through that the font lacks.
void TestCjkFont::literalsFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("literals");
    // clang-format off
    QTest::newRow("string and tr()") << u"tr(\"参数\") + QStringLiteral(\"读取\")"_qs << QStringList{u"参数"_qs, u"读取"_qs};
    QTest::newRow("comments skipped") << u"// 注释 \"不\"\n/* \"也不\" */ f(\"是\");"_qs << QStringList{u"是"_qs};
    QTest::newRow("escaped quote") << u"\"他说\\\"好\\\"\""_qs << QStringList{u"他说\"好\""_qs};
    QTest::newRow("universal name") << u"u\"ABNormal\\u2160_Delay\""_qs << QStringList{u"ABNormal\u2160_Delay"_qs};
    QTest::newRow("character literals") << u"c == u'：' || c == '\\''"_qs << QStringList{u"："_qs, u"'"_qs};
    QTest::newRow("digit separator") << u"int n = 1'000; f(\"千\");"_qs << QStringList{u"千"_qs};
    QTest::newRow("raw string") << u"R\"x(路 \"甲\")x\""_qs << QStringList{u"路 \"甲\""_qs};
    // clang-format on
}

void TestCjkFont::literalsFound()
{
    QFETCH(QString, source);
    QFETCH(QStringList, literals);
    QCOMPARE(cppLiterals(source), literals);
}

// A text of the tool with a character the built-in font lacks: the font is
// out of date with the texts.
void TestCjkFont::everyTextCovered_data()
{
    QTest::addColumn<QString>("path");
    const QStringList files = textFiles();
    QVERIFY2(files.size() > 10, qPrintable(u"no sources found under "_qs + kSourceDir));
    for (const QString &path : files)
        QTest::newRow(qPrintable(QDir(kSourceDir).relativeFilePath(path))) << path;
}

void TestCjkFont::everyTextCovered()
{
    QFETCH(QString, path);
    const QStringList texts = textsOf(path);
    if (path.endsWith(u".ts"))
        QVERIFY2(!texts.isEmpty() && !texts.contains(QString()), "the Linguist file does not read");
    QString missing;
    for (const QString &text : texts) {
        for (char32_t c : text.toUcs4()) {
            if (c < 0x20 || c == 0x7f)
                continue;
            const QString ch = QString::fromUcs4(&c, 1);
            if ((!m_regular.supportsCharacter(c) || !m_bold.supportsCharacter(c)) && !missing.contains(ch))
                missing += ch;
        }
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(u"the built-in CJK font lacks \""_qs + missing + u"\": "_qs + QLatin1String(kRegenerate)));
}

// Where the font is used: the forms' font, and behind the default font for
// the Chinese of menus and message boxes. Its Latin letters are the
// original's, and the default font keeps its own.
void TestCjkFont::textsDrawnInIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("formFont");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("fromBuiltIn");
    QTest::newRow("form font, Chinese") << u"控制器参数设置"_qs << true << false << true;
    QTest::newRow("form font, bold digits") << u"0123.5"_qs << true << true << true;
    QTest::newRow("form font, English") << u"Continue"_qs << true << false << true;
    QTest::newRow("default font, Chinese") << u"口令输入"_qs << false << false << true;
    // The default font's own family: DejaVu Sans, say, or under a Chinese
    // locale Noto Sans CJK SC, behind which the built-in font goes first.
    QTest::newRow("default font, English") << u"Enter password"_qs << false << false << false;
}

void TestCjkFont::textsDrawnInIt()
{
    QFETCH(QString, text);
    QFETCH(bool, formFont);
    QFETCH(bool, bold);
    QFETCH(bool, fromBuiltIn);
    QFont font = formFont ? twips::songFont(10.5) : QApplication::font();
    font.setBold(bold);
    if (formFont && QFontInfo(font).family() != cjkfont::family())
        QSKIP("this system has 宋体, which the forms take first");
    const QString expected = fromBuiltIn ? cjkfont::family() : QFontInfo(font).family();
    const auto glyphs = drawn(text, font);
    QCOMPARE(glyphs.size(), text.size());
    for (const auto &[family, glyph] : glyphs) {
        QCOMPARE(family, expected);
        QVERIFY(glyph != 0);
    }
}

// A character no text of the tool has (a file name in the file dialog, a
// value typed in) is drawn by a system font, not as a box.
void TestCjkFont::otherCharacterFallsBack_data()
{
    QTest::addColumn<bool>("formFont");
    QTest::newRow("form font") << true;
    QTest::newRow("default font") << false;
}

void TestCjkFont::otherCharacterFallsBack()
{
    QFETCH(bool, formFont);
    QString other;
    for (char16_t c : u"鑫龘燚犇淼")
        if (c && !m_regular.supportsCharacter(QChar(c))) {
            other = QChar(c);
            break;
        }
    QVERIFY2(!other.isEmpty(), "every candidate is in the built-in font; pick others");
    QFont systemCjk;
    systemCjk.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")});
    if (!QFontMetrics(systemCjk).inFont(other.at(0)))
        QSKIP("no CJK font installed (scripts/ensure-deps.sh installs fonts-noto-cjk)");

    const QFont font = formFont ? twips::songFont(10.5) : QApplication::font();
    const auto glyphs = drawn(other, font);
    QCOMPARE(glyphs.size(), 1);
    QVERIFY2(glyphs[0].first != cjkfont::family(), qPrintable(glyphs[0].first));
    QVERIFY2(glyphs[0].second != 0, "drawn as a box");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCjkFont test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cjkfont.moc"
