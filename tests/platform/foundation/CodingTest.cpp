#include <gtest/gtest.h>

#include "platform/foundation/Coding.h"

namespace {

// The Coding part after the object part, and before it: the two lie at different distances.
class CodingAfter
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(CodingAfter)
public:
    void encodeWithCoder(pf::KeyedArchiver&) const override { }
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

class CodingBefore
    : public pf::Coding
    , public pf::Object {
    PF_CLASS(CodingBefore)
public:
    double padding[3] = {};
    void encodeWithCoder(pf::KeyedArchiver&) const override { }
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

// Archivable in shape but no object at all.
class LooseCoding : public pf::Coding {
public:
    void encodeWithCoder(pf::KeyedArchiver&) const override { }
    void initWithCoder(pf::KeyedUnarchiver&) override { }
};

PF_DEFINE_CLASS_NAMED(CodingAfter, pf::Object, "CodingTest.CodingAfter")
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS_NAMED(CodingBefore, pf::Object, "CodingTest.CodingBefore")
{
    b.protocol(pf::kCodingProtocol);
}

// Each object is found from its Coding part, whatever type was asked about before it.
TEST(CodingTest, FindsTheObjectOfEachCodingPartAndNoneWhereThereIsNone)
{
    auto after = std::make_shared<CodingAfter>();
    auto before = std::make_shared<CodingBefore>();
    auto secondAfter = std::make_shared<CodingAfter>();
    LooseCoding loose;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(static_cast<pf::Coding*>(after.get())->codedObject(), after.get());
        EXPECT_EQ(static_cast<pf::Coding*>(before.get())->codedObject(), before.get());
        EXPECT_EQ(static_cast<pf::Coding*>(secondAfter.get())->codedObject(), secondAfter.get());
        EXPECT_EQ(loose.codedObject(), nullptr);
        EXPECT_EQ(static_cast<pf::Coding*>(before.get())->classNameForArchiver(),
                  QStringLiteral("CodingTest.CodingBefore"));
        EXPECT_EQ(loose.classNameForArchiver(), QString());
    }
}

} // namespace
