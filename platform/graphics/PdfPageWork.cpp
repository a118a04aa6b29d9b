/*
 * Works out how many drawing operations a PDF's first page asks for, without drawing it. Document
 * indexes every "N G obj" in the raw bytes and the objects packed in object streams, parses
 * objects on demand through Lexer and parseValue into Value trees, caches them, and inflates Flate
 * streams under one byte budget shared by the whole file. operationsOfFirstPage follows the
 * catalog and the page tree's first kids down to the first page, carrying inherited resources, and
 * Counter then walks the page's content, its annotations' normal appearances, and the forms,
 * patterns, soft-mask groups and Type 3 glyph procedures these use, counting operator keywords.
 * The result is -1 for an encrypted file, no page found, an unreadable stream, or a count past the
 * limit.
 */
#include "platform/graphics/PdfPageWork.h"

#include <QHash>
#include <QSet>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace pf {

namespace {

// Nesting of arrays and dictionaries, of page tree nodes and of forms drawn in forms, beyond
// which a file is not followed.
constexpr int kMaxDepth = 64;

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The test for 0 matters: strchr finds the string's own terminator when asked for 0, which would
// make NUL a delimiter.
bool isDelimiter(char c)
{
    return c != 0 && std::strchr("()<>[]{}/%", c) != nullptr;
}

bool isRegular(char c)
{
    return !isWhite(c) && !isDelimiter(c);
}

// A count, an offset or an object number the file gives: -1 for anything that is no whole
// number from 0 to INT_MAX.
int wholeNumber(double number)
{
    // Non-numbers fail both comparisons, so -1; 3.0 gives 3, while 2.5, -1.0 and 3e10 give -1.
    return number >= 0.0 && number <= double(std::numeric_limits<int>::max()) && number == std::floor(number)
        ? int(number)
        : -1;
}

// A name's text leaves out its slash; strings carry no text, only their type.
struct Token {
    enum class Type { End, Number, Name, String, Keyword, ArrayOpen, ArrayClose, DictOpen, DictClose };
    Type type = Type::End;
    QByteArray text;
    double number = 0.0;
};

// The lexer keeps a reference to its buffer, so the buffer must outlive it.
class Lexer {
public:
    Lexer(const QByteArray& data, qsizetype position) : m_data(data), m_position(position) { }

    qsizetype position() const { return m_position; }
    void setPosition(qsizetype position) { m_position = position; }
    const QByteArray& data() const { return m_data; }

    // Leaves the position just after the token it returns; at the buffer's end it returns an End
    // token.
    Token next()
    {
        skipSpace();
        Token token;
        if (m_position >= m_data.size())
            return token;
        const char c = m_data[m_position];
        if (c == '(') {
            token.type = Token::Type::String;
            // The scan starts on the '(' itself, which raises the depth to one.
            skipLiteralString();
        } else if (c == '<' && peek(1) == '<') {
            token.type = Token::Type::DictOpen;
            m_position += 2;
        } else if (c == '>' && peek(1) == '>') {
            token.type = Token::Type::DictClose;
            m_position += 2;
        } else if (c == '<') {
            token.type = Token::Type::String;
            // A hex string without a closing '>' takes the rest of the buffer.
            const qsizetype end = m_data.indexOf('>', m_position);
            m_position = end < 0 ? m_data.size() : end + 1;
        } else if (c == '[' || c == ']') {
            token.type = c == '[' ? Token::Type::ArrayOpen : Token::Type::ArrayClose;
            ++m_position;
        } else if (c == '/') {
            token.type = Token::Type::Name;
            ++m_position;
            token.text = regularRun();
        } else if (isDelimiter(c)) {
            // ')', '>', '{' and '}' on their own: keywords of no meaning here.
            token.type = Token::Type::Keyword;
            token.text = QByteArray(1, c);
            ++m_position;
        } else {
            // A run is a Number only when the whole run parses as one: "12" and "-1.5" are
            // numbers, "re" and "1x" keywords.
            token.text = regularRun();
            bool number = false;
            token.number = token.text.toDouble(&number);
            token.type = number ? Token::Type::Number : Token::Type::Keyword;
        }
        return token;
    }

    // Skips an inline image's data, from after its "ID" to after its "EI".
    void skipInlineImage()
    {
        // Only an "EI" with white space or the buffer's edge on both sides ends the data, so those
        // bytes inside image data are passed over; with none, the rest of the buffer is consumed.
        for (qsizetype at = m_position; (at = m_data.indexOf("EI", at)) >= 0; at += 2) {
            const bool before = at == 0 || isWhite(m_data[at - 1]);
            const bool after = at + 2 >= m_data.size() || isWhite(m_data[at + 2]);
            if (before && after) {
                m_position = at + 2;
                return;
            }
        }
        m_position = m_data.size();
    }

private:
    char peek(qsizetype ahead) const
    {
        // Past the end it reads 0, which matches neither '<' nor '>' in next.
        return m_position + ahead < m_data.size() ? m_data[m_position + ahead] : char(0);
    }

    void skipSpace()
    {
        while (m_position < m_data.size()) {
            const char c = m_data[m_position];
            // A comment runs to the end of its line and counts as white space.
            if (c == '%') {
                while (m_position < m_data.size() && m_data[m_position] != '\n' && m_data[m_position] != '\r')
                    ++m_position;
            } else if (isWhite(c)) {
                ++m_position;
            } else {
                return;
            }
        }
    }

    void skipLiteralString()
    {
        int depth = 0;
        for (; m_position < m_data.size(); ++m_position) {
            const char c = m_data[m_position];
            // A backslash skips the byte after it, so escaped parentheses leave the depth alone;
            // an unbalanced string runs to the buffer's end.
            if (c == '\\') {
                ++m_position;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++m_position;
                return;
            }
        }
    }

    QByteArray regularRun()
    {
        const qsizetype start = m_position;
        while (m_position < m_data.size() && isRegular(m_data[m_position]))
            ++m_position;
        return m_data.mid(start, m_position - start);
    }

    const QByteArray& m_data;
    qsizetype m_position;
};

// One parsed object; the kind decides which fields matter: number for Number, text for Name and
// Keyword, items for Array, keys and values for Dict and Stream, ref for a reference's target or a
// stream's own object number, dataStart for Stream.
struct Value {
    enum class Kind { Null, Number, Name, String, Keyword, Array, Dict, Ref, Stream };
    Kind kind = Kind::Null;
    double number = 0.0;
    QByteArray text;
    std::vector<Value> items;
    // A dictionary's keys and their values, side by side.
    std::vector<QByteArray> keys;
    std::vector<Value> values;
    int ref = -1;
    qsizetype dataStart = -1; // a stream's data, in the file

    // A linear search, so with a duplicated key the first one wins.
    const Value* get(const QByteArray& key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &values[i];
        return nullptr;
    }
    bool isName(const char* name) const { return kind == Kind::Name && text == name; }
};

// Reads one object at a place in a buffer; a stream's data is found in the file only.
Value parseValue(Lexer& lexer, const Token& first, int depth)
{
    Value value;
    switch (first.type) {
    case Token::Type::Number: {
        value.kind = Value::Kind::Number;
        value.number = first.number;
        // "12 0 R" is a reference.
        const qsizetype back = lexer.position();
        // Two tokens are read ahead; unless they are a number and "R", the position is put back so
        // they are read again, and "[1 2 3]" stays three numbers.
        const Token generation = lexer.next();
        if (generation.type == Token::Type::Number) {
            const Token r = lexer.next();
            if (r.type == Token::Type::Keyword && r.text == "R") {
                value.kind = Value::Kind::Ref;
                // A number that is not whole gives ref -1, which no index entry holds, so it
                // resolves to null.
                value.ref = wholeNumber(first.number);
                return value;
            }
        }
        lexer.setPosition(back);
        return value;
    }
    case Token::Type::Name: value.kind = Value::Kind::Name; break;
    case Token::Type::String: value.kind = Value::Kind::String; break;
    case Token::Type::Keyword: value.kind = Value::Kind::Keyword; break;
    case Token::Type::ArrayOpen:
        value.kind = Value::Kind::Array;
        for (Token token = lexer.next(); token.type != Token::Type::ArrayClose && token.type != Token::Type::End;
             token = lexer.next()) {
            // Past the nesting bound the whole array reads as Null, with the lexer left inside it.
            if (depth >= kMaxDepth)
                return {};
            value.items.push_back(parseValue(lexer, token, depth + 1));
        }
        return value;
    case Token::Type::DictOpen:
        value.kind = Value::Kind::Dict;
        for (Token token = lexer.next(); token.type != Token::Type::DictClose && token.type != Token::Type::End;
             token = lexer.next()) {
            // A key that is not a name ends the dictionary as Null as well.
            if (depth >= kMaxDepth || token.type != Token::Type::Name)
                return {};
            const Token next = lexer.next();
            value.keys.push_back(token.text);
            value.values.push_back(parseValue(lexer, next, depth + 1));
        }
        return value;
    // End and the closing tokens read as Null: a stray "]" is a Null value.
    default: return value;
    }
    // Names, strings and keywords come here keeping the token's text.
    value.text = first.text;
    return value;
}

// m_sources[0] is the file; later entries are object streams' inflated data. The constructor
// indexes the file first because indexObjectStreams reads its streams through that index and only
// adds numbers the file lacks.
class Document {
public:
    Document(const QByteArray& pdf, qint64 maxInflatedBytes) : m_inflatedLeft(maxInflatedBytes)
    {
        m_sources.push_back(pdf);
        indexObjects();
        indexObjectStreams();
    }

    const QByteArray& file() const { return m_sources.front(); }

    // The object `value` stands for, references followed.
    const Value* resolve(const Value* value)
    {
        // At most kMaxDepth hops are followed, so a loop of references ends in null.
        for (int hops = 0; value && value->kind == Value::Kind::Ref; ++hops)
            value = hops < kMaxDepth ? object(value->ref) : nullptr;
        return value;
    }
    const Value* get(const Value* dict, const QByteArray& key)
    {
        dict = resolve(dict);
        return dict ? resolve(dict->get(key)) : nullptr;
    }

    // A stream's data, inflated; none for a filter this reader does not know or past the bound.
    std::optional<QByteArray> streamData(const Value& stream)
    {
        if (stream.kind != Value::Kind::Stream)
            return std::nullopt;
        const QByteArray& pdf = file();
        const Value* lengthValue = resolve(stream.get("Length"));
        qsizetype length =
            lengthValue && lengthValue->kind == Value::Kind::Number ? wholeNumber(lengthValue->number) : -1;
        // With a Length that is missing, not a whole number or past the file's end, the data runs
        // to the next "endstream" or to the end of the file.
        if (length < 0 || stream.dataStart + length > pdf.size()) {
            const qsizetype end = pdf.indexOf("endstream", stream.dataStart);
            length = (end < 0 ? pdf.size() : end) - stream.dataStart;
        }
        QByteArray data = pdf.mid(stream.dataStart, length);
        const Value* filter = resolve(stream.get("Filter"));
        std::vector<const Value*> filters;
        if (filter && filter->kind == Value::Kind::Array)
            for (const Value& item : filter->items)
                filters.push_back(resolve(&item));
        else if (filter)
            filters.push_back(filter);
        // Decode parameters alongside any filter refuse the stream.
        if (!filters.empty() && stream.get("DecodeParms"))
            return std::nullopt;
        // Filters are undone in order, each of which must be FlateDecode or its short name Fl.
        for (const Value* each : filters) {
            if (!each || !(each->isName("FlateDecode") || each->isName("Fl")))
                return std::nullopt;
            std::optional<QByteArray> inflated = inflate(data);
            if (!inflated)
                return std::nullopt;
            data = std::move(*inflated);
        }
        return data;
    }

    // The catalog the trailer names.
    const Value* catalog()
    {
        // The last "/Root" in the bytes is taken, which in an incrementally updated file is the
        // latest trailer's.
        const qsizetype root = file().lastIndexOf("/Root");
        if (root < 0)
            return nullptr;
        // Reading starts after the five bytes of "/Root".
        Lexer lexer(file(), root + 5);
        const Token first = lexer.next();
        const Value reference = parseValue(lexer, first, 0);
        // Only a reference leads anywhere; the parsed value itself goes with this call.
        return reference.kind == Value::Kind::Ref ? resolve(&reference) : nullptr;
    }

private:
    // Which buffer of m_sources holds an object, and the offset just after its "obj".
    struct Place {
        int source = 0;
        qsizetype offset = 0;
    };

    const Value* object(int number)
    {
        // Values are held by shared_ptr so the pointers handed out stay valid as the hash grows.
        if (auto cached = m_objects.constFind(number); cached != m_objects.constEnd())
            return cached->get();
        const auto place = m_index.constFind(number);
        if (place == m_index.constEnd())
            return nullptr;
        // Inserted first: a reference to itself inside reads as nothing, not for ever.
        auto made = std::make_shared<Value>();
        m_objects.insert(number, made);
        Lexer lexer(m_sources[size_t(place->source)], place->offset);
        const Token first = lexer.next();
        *made = parseValue(lexer, first, 0);
        // Only objects in the file itself can be streams; those in object streams are read as
        // plain values.
        if (place->source == 0 && made->kind == Value::Kind::Dict) {
            const qsizetype back = lexer.position();
            const Token after = lexer.next();
            if (after.type == Token::Type::Keyword && after.text == "stream") {
                qsizetype start = lexer.position();
                // The end of line after "stream", CR, LF or both, is not part of the data.
                if (start < file().size() && file()[start] == '\r')
                    ++start;
                if (start < file().size() && file()[start] == '\n')
                    ++start;
                made->kind = Value::Kind::Stream;
                made->dataStart = start;
                // A stream keeps its own object number, by which Counter knows each form.
                made->ref = number;
            } else {
                lexer.setPosition(back);
            }
        }
        return made.get();
    }

    // Every "N G obj" in the file; a later one (an incremental update) wins.
    void indexObjects()
    {
        const QByteArray& pdf = file();
        for (qsizetype at = 0; (at = pdf.indexOf("obj", at)) >= 0; at += 3) {
            // "obj" followed by a regular byte, as in "object", is no object header.
            if (at + 3 < pdf.size() && isRegular(pdf[at + 3]))
                continue;
            qsizetype p = at - 1;
            auto skip = [&](bool (*what)(char)) {
                const qsizetype from = p;
                while (p >= 0 && what(pdf[p]))
                    --p;
                return p < from;
            };
            auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
            // Walking back over white space, the generation's digits and white space again;
            // "endobj" fails at once, as no white space precedes its "obj".
            if (!skip(isWhite) || !skip(isDigit) || !skip(isWhite))
                continue;
            const qsizetype numberEnd = p + 1;
            // The object number's digits must not follow a regular byte, so "12 0 obj" indexes 12
            // but "x12 0 obj" nothing.
            if (!skip(isDigit) || (p >= 0 && isRegular(pdf[p])))
                continue;
            // QHash::insert replaces, so the last header for a number in the file wins.
            m_index.insert(pdf.mid(p + 1, numberEnd - p - 1).toInt(), Place{0, at + 3});
        }
    }

    // The objects compressed into object streams, where the file holds none of that number.
    void indexObjectStreams()
    {
        // The keys are copied first, as the loop inserts into the index.
        const QList<int> numbers = m_index.keys();
        for (int number : numbers) {
            const Value* stream = object(number);
            if (!stream || stream->kind != Value::Kind::Stream || !resolve(stream->get("Type"))
                || !resolve(stream->get("Type"))->isName("ObjStm"))
                continue;
            const Value* count = resolve(stream->get("N"));
            const Value* first = resolve(stream->get("First"));
            std::optional<QByteArray> data = streamData(*stream);
            if (!data || !count || !first || count->kind != Value::Kind::Number || first->kind != Value::Kind::Number)
                continue;
            // The inflated data becomes a new source; its header holds N pairs of object number
            // and offset from First.
            m_sources.push_back(std::move(*data));
            const int source = int(m_sources.size()) - 1;
            Lexer header(m_sources.back(), 0);
            for (int i = 0; i < wholeNumber(count->number); ++i) {
                const Token object = header.next();
                const Token offset = header.next();
                if (object.type != Token::Type::Number || offset.type != Token::Type::Number)
                    break;
                const int inside = wholeNumber(object.number);
                // First 40 and a pair's offset 12 place that object at 52 in the inflated data.
                const int at = wholeNumber(first->number + offset.number);
                if (inside >= 0 && at >= 0 && !m_index.contains(inside))
                    m_index.insert(inside, Place{source, at});
            }
        }
    }

    std::optional<QByteArray> inflate(const QByteArray& input)
    {
        // inflateInit expects zlib's header, as FlateDecode data has.
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        stream.avail_in = uInt(input.size());
        QByteArray output;
        int status = Z_OK;
        // Output grows by at most 64 KiB a step, each step bounded by the budget left; once the
        // shared budget is spent, the stream gives none.
        while (status == Z_OK) {
            if (m_inflatedLeft <= 0) {
                inflateEnd(&stream);
                return std::nullopt;
            }
            const qsizetype chunk = qsizetype(std::min<qint64>(m_inflatedLeft, 1 << 16));
            const qsizetype before = output.size();
            output.resize(before + chunk);
            stream.next_out = reinterpret_cast<Bytef*>(output.data() + before);
            stream.avail_out = uInt(chunk);
            status = ::inflate(&stream, Z_NO_FLUSH);
            const qsizetype made = chunk - qsizetype(stream.avail_out);
            output.resize(before + made);
            m_inflatedLeft -= made;
            // A buffer error that still made output is taken as room running out and continues;
            // the stream's end or any other status ends the loop.
            if (status == Z_BUF_ERROR && made > 0)
                status = Z_OK;
        }
        inflateEnd(&stream);
        // What a damaged stream gave before its damage is what poppler draws too.
        return output;
    }

    std::vector<QByteArray> m_sources;
    QHash<int, Place> m_index;
    QHash<int, std::shared_ptr<Value>> m_objects;
    // Inflated bytes still allowed for all of this document's streams together.
    qint64 m_inflatedLeft;
};

// Counts operations, saturating one past the limit; forms and the rest are counted once each.
class Counter {
public:
    Counter(Document& document, qint64 limit) : m_document(document), m_limit(limit) { }

    bool unknown() const { return m_unknown; }
    // Sums saturate at one past the limit, so they cannot overflow and every count past it is the
    // same value: with limit 10, add(9, 5) gives 11.
    qint64 add(qint64 a, qint64 b) const { return std::min(m_limit + 1, a + b); }

    qint64 page(const Value* page, const Value* resources)
    {
        // The page itself counts one.
        qint64 total = 1;
        const Value* contents = m_document.resolve(page->get("Contents"));
        QByteArray data;
        if (contents && contents->kind == Value::Kind::Array) {
            for (const Value& item : contents->items)
                if (const Value* part = m_document.resolve(&item))
                    data += streamOrUnknown(*part) + ' ';
        } else if (contents) {
            data = streamOrUnknown(*contents);
        }
        total = add(total, content(data, resources, 0));
        const Value* annotations = m_document.resolve(page->get("Annots"));
        if (annotations && annotations->kind == Value::Kind::Array) {
            for (const Value& item : annotations->items) {
                // An annotation's normal appearance is a stream, or a dictionary of one appearance
                // stream per state, each counted.
                const Value* normal = m_document.get(m_document.get(&item, "AP"), "N");
                if (normal && normal->kind == Value::Kind::Stream)
                    total = add(total, form(*normal, resources, 0));
                else if (normal && normal->kind == Value::Kind::Dict)
                    for (const Value& state : normal->values)
                        if (const Value* appearance = m_document.resolve(&state))
                            total = add(total, form(*appearance, resources, 0));
            }
        }
        return total;
    }

private:
    QByteArray streamOrUnknown(const Value& stream)
    {
        std::optional<QByteArray> data = m_document.streamData(stream);
        if (!data)
            m_unknown = true;
        return data.value_or(QByteArray());
    }

    const Value* resource(const Value* resources, const char* kind, const QByteArray& name)
    {
        // An operator with no name before it looks nothing up.
        return name.isEmpty() ? nullptr : m_document.get(m_document.get(resources, kind), name);
    }

    // A form, a tiling pattern or a glyph's procedure: its own operations, counted once.
    qint64 form(const Value& stream, const Value* inherited, int depth)
    {
        if (stream.kind != Value::Kind::Stream)
            return 0;
        // A form's cost is worked out once and that same cost added at each use.
        if (auto known = m_counted.constFind(stream.ref); known != m_counted.constEnd())
            return *known;
        // Poppler refuses to draw a form inside itself; so deep a nesting is no picture.
        if (m_drawing.contains(stream.ref))
            return 0;
        // Nesting past the bound counts as past the limit.
        if (depth >= kMaxDepth)
            return m_limit + 1;
        m_drawing.insert(stream.ref);
        const Value* own = m_document.resolve(stream.get("Resources"));
        // The form counts one for itself; its own resources serve its content where it has them,
        // otherwise its user's.
        const qint64 cost = add(1, content(streamOrUnknown(stream), own ? own : inherited, depth + 1));
        m_drawing.remove(stream.ref);
        m_counted.insert(stream.ref, cost);
        return cost;
    }

    qint64 content(const QByteArray& data, const Value* resources, int depth)
    {
        Lexer lexer(data, 0);
        qint64 count = 0;
        // The latest name operand, cleared after every operator, names the resource that Do, scn,
        // SCN, gs and Tf use.
        QByteArray lastName;
        QByteArray fillPattern;
        QByteArray strokePattern;
        for (Token token = lexer.next(); token.type != Token::Type::End; token = lexer.next()) {
            if (token.type == Token::Type::Name) {
                lastName = token.text;
                continue;
            }
            if (token.type != Token::Type::Keyword)
                continue;
            const QByteArray& op = token.text;
            // Every keyword counts one, whether or not it is an operator.
            count = add(count, 1);
            if (op == "BI") {
                // Tokens up to "ID" are the image's dictionary; its data is then skipped as bytes,
                // so nothing in it is counted.
                for (Token inside = lexer.next(); inside.type != Token::Type::End; inside = lexer.next())
                    if (inside.type == Token::Type::Keyword && inside.text == "ID")
                        break;
                lexer.skipInlineImage();
            } else if (op == "Do") {
                // Only form XObjects add their content; other XObjects count just the Do.
                if (const Value* xobject = resource(resources, "XObject", lastName); xobject
                    && m_document.resolve(xobject->get("Subtype"))
                    && m_document.resolve(xobject->get("Subtype"))->isName("Form"))
                    count = add(count, form(*xobject, resources, depth));
            } else if (op == "scn" || op == "SCN") {
                (op == "scn" ? fillPattern : strokePattern) = lastName;
            } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*"
                       || op == "S" || op == "s") {
                // B and b both fill and stroke, so either pattern is counted; S and s stroke only,
                // f, F and f* fill only.
                const bool fills = op != "S" && op != "s";
                const bool strokes = op != "f" && op != "F" && op != "f*";
                for (const QByteArray* name : {fills ? &fillPattern : nullptr, strokes ? &strokePattern : nullptr})
                    if (name)
                        if (const Value* pattern = resource(resources, "Pattern", *name))
                            count = add(count, form(*pattern, resources, depth));
            } else if (op == "gs") {
                // A graphics state with a soft mask adds the cost of the mask's group form.
                const Value* mask = m_document.get(resource(resources, "ExtGState", lastName), "SMask");
                if (const Value* group = m_document.get(mask, "G"))
                    count = add(count, form(*group, resources, depth));
            } else if (op == "Tf") {
                count = add(count, type3Glyphs(resource(resources, "Font", lastName), depth));
            }
            lastName.clear();
            // Counting stops as soon as the limit is passed.
            if (count > m_limit)
                return count;
        }
        return count;
    }

    // A Type 3 font's glyphs are drawn once each for a size and then reused: all of them count
    // once where the font is chosen.
    qint64 type3Glyphs(const Value* font, int depth)
    {
        // Fonts other than Type 3 add nothing.
        if (!font || !m_document.resolve(font->get("Subtype"))
            || !m_document.resolve(font->get("Subtype"))->isName("Type3"))
            return 0;
        const Value* procedures = m_document.get(font, "CharProcs");
        const Value* resources = m_document.get(font, "Resources");
        qint64 count = 0;
        // Each glyph procedure is counted as a form with the font's own resources.
        if (procedures && procedures->kind == Value::Kind::Dict)
            for (const Value& glyph : procedures->values)
                if (const Value* procedure = m_document.resolve(&glyph))
                    count = add(count, form(*procedure, resources, depth));
        return count;
    }

    Document& m_document;
    qint64 m_limit;
    bool m_unknown = false;
    // Each form's cost by object number, and the forms being counted now, which guard against a
    // form inside itself.
    QHash<int, qint64> m_counted;
    QSet<int> m_drawing;
};

} // namespace

qint64 PdfPageWork::operationsOfFirstPage(const QByteArray& pdf, qint64 limit, qint64 maxInflatedBytes)
{
    // An encrypted file's streams cannot be read here.
    if (pdf.contains("/Encrypt"))
        return -1;
    Document document(pdf, maxInflatedBytes);
    const Value* node = document.get(document.catalog(), "Pages");
    const Value* resources = nullptr;
    // Walks down first kids for at most kMaxDepth levels, keeping the nearest resources seen; the
    // first node whose Type is not Pages is taken as the page.
    for (int depth = 0; node && depth < kMaxDepth; ++depth) {
        if (const Value* own = document.resolve(node->get("Resources")))
            resources = own;
        const Value* type = document.resolve(node->get("Type"));
        if (!type || !type->isName("Pages"))
            break;
        const Value* kids = document.resolve(node->get("Kids"));
        node = kids && kids->kind == Value::Kind::Array && !kids->items.empty() ? document.resolve(&kids->items.front())
                                                                                : nullptr;
    }
    // The page found must be a dictionary.
    if (!node || node->kind != Value::Kind::Dict)
        return -1;
    Counter counter(document, limit);
    const qint64 operations = counter.page(node, resources);
    // Both an unknown count and one past the limit give -1.
    return counter.unknown() || operations > limit ? -1 : operations;
}

} // namespace pf
