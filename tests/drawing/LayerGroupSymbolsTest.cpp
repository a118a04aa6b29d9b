/*
 * Tests how the layer-group symbol helpers gather symbol instances and reach a drawing's map
 * scale. Each test builds its own drawing from layers, layer groups and shape groups, with masters
 * made by rectMaster, then checks what allSymbols returns from the drawing or from one group.
 * MapScaleOwner exposes mapScale as a reflected property; once it is the drawing's owner, the
 * mapScale and setMapScale helpers read and write the value through it.
 */
#include "SymbolsTestSupport.h"

#include "drawing/PWLayerGroup+Symbols.h"
#include "frameworks/penwork/drawables/PWShapeGroup.h"
#include "frameworks/penwork/layers/PWLayerGroup.h"

using namespace symbols_test;

namespace {

class LayerGroupSymbols : public SymbolsTest { };

// An owner that keeps a map scale, as the document does.
class MapScaleOwner : public pf::Object {
    PF_CLASS(MapScaleOwner)
public:
    pf::Ref<pf::Object> mapScale() const { return scale; }
    void setMapScale(pf::Ref<pf::Object> value) { scale = std::move(value); }
    pf::Ref<pf::Object> scale;
};

} // namespace

PF_DEFINE_CLASS(MapScaleOwner, pf::Object)
{
    // Registers mapScale by name with its getter and setter, so code that reads and writes
    // properties by key can reach the value.
    b.property("mapScale", &MapScaleOwner::mapScale, &MapScaleOwner::setMapScale);
}

// Instances in the top layer and in a layer inside a group are both found once, and the plain
// shape is skipped; asking the group alone finds only the instance in its own layer.
TEST_F(LayerGroupSymbols, InstancesOfNestedLayersAreCollectedOnce)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto top = std::make_shared<PWObjectDrawingLayer>();
    auto group = std::make_shared<PWLayerGroup>();
    auto inner = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(top);
    drawing->addLayer(group);
    group->addLayer(inner);
    auto master = rectMaster("Tree");
    auto a = master->symbolWithLocation({});
    auto b = master->symbolWithLocation({});
    top->addObject(a);
    top->addObject(PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 3, 3)));
    inner->addObject(b);
    const QList<pf::Ref<PWXSymbol>> found = allSymbols(*drawing);
    EXPECT_EQ(found.size(), 2);
    EXPECT_TRUE(found.contains(a));
    EXPECT_TRUE(found.contains(b));
    EXPECT_EQ(allSymbols(*group), QList<pf::Ref<PWXSymbol>>{b});
}

// Shape groups are searched too, at any depth: the instance three groups down is found, and
// because it was added later it comes last.
TEST_F(LayerGroupSymbols, InstancesInsideShapeGroupsAreFoundThroughTheGroups)
{
    auto drawing = std::make_shared<PWDrawing>();
    auto layer = std::make_shared<PWObjectDrawingLayer>();
    drawing->addLayer(layer);
    auto instance = rectMaster("Tree")->symbolWithLocation({});
    auto group =
        PWShapeGroup::groupWithObjects({instance, PWDrawableShape::drawableShapeWithRect(QRectF(30, 30, 5, 5))});
    layer->addObject(group);
    const QList<pf::Ref<PWXSymbol>> found = allSymbols(*drawing);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->master()->name(), "Tree");

    // An instance three groups deep.
    auto deep = rectMaster("Bush")->symbolWithLocation({});
    layer->addObject(PWShapeGroup::groupWithObjects({PWShapeGroup::groupWithObjects(
        {PWShapeGroup::groupWithObjects({deep}), PWDrawableShape::drawableShapeWithRect(QRectF(0, 0, 5, 5))})}));
    const QList<pf::Ref<PWXSymbol>> all = allSymbols(*drawing);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.last(), deep);
}

// Without an owner there is no map scale, and setting one fails; once the owner is set, the value
// is stored on the owner and read back from it.
TEST_F(LayerGroupSymbols, TheMapScaleIsTheOwners)
{
    auto drawing = std::make_shared<PWDrawing>();
    EXPECT_FALSE(mapScale(*drawing));
    EXPECT_FALSE(setMapScale(*drawing, std::make_shared<pf::Object>()));
    auto owner = std::make_shared<MapScaleOwner>();
    drawing->setOwner(owner);
    auto scale = std::make_shared<MapScaleOwner>();
    EXPECT_TRUE(setMapScale(*drawing, scale));
    EXPECT_EQ(owner->scale, scale);
    EXPECT_EQ(mapScale(*drawing), scale);
}
