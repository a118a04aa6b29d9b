/*
 * Runs each extension's install step for the framework's drawables, tools, rasterizers and layers,
 * then sets the shared provider that names new drawables.
 */
#include "drawing/VNQLDrawingExtensions.h"

#include "drawing/PWDrawableObject+CartavelExtensions.h"
#include "drawing/PWDrawableObject+DisplayName.h"
#include "drawing/PWDrawableObject+KVOExtensions.h"
#include "drawing/PWDrawableObject+QuilloryExtensions.h"
#include "drawing/PWDrawableObject+VNQLDrawableIcons.h"
#include "drawing/PWDrawableObject+VNQLObjectNaming.h"
#include "drawing/PWDrawingTool+LibraryItemKind.h"
#include "drawing/PWObjectDrawingLayer+SVGSupport.h"
#include "drawing/PWRasterizer+CartavelExtensions.h"
#include "drawing/VNQLPWDrawableNameProvider.h"
#include "frameworks/penwork/drawables/PWDrawableObject.h"

void VNQLDrawingExtensions::install()
{
    PWDrawableObjectQuilloryExtensions::install();
    PWDrawableObjectKVOExtensions::install();
    PWDrawableObjectVNQLDrawableIcons::install();
    PWDrawableObjectVNQLObjectNaming::install();
    PWDrawableObjectDisplayName::install();
    PWDrawableObjectCartavelExtensions::install();
    PWRasterizerCartavelExtensions::install();
    PWDrawingToolLibraryItemKind::install();
    PWObjectDrawingLayerSVGSupport::install();
    // Set after the naming extension is installed, because the provider's names use that
    // extension's per-class index.
    PWDrawableObject::setNameProvider(VNQLPWDrawableNameProvider::sharedNameProvider());
}
