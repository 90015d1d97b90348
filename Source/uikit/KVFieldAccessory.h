#pragma once

#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

// A clear container of `container` size holding the named image at `imageFrame`: the carets that
// text fields show as their right view.
std::shared_ptr<ui::View> KVFieldAccessoryImage(ui::Size container, ui::Rect imageFrame, const char* imageName);
