#pragma once

#include <memory>

#include "platform/ui/Image.h"

// The drawn images of the application's bars: the navigation bar's drop shadow and background,
// and the tablet menu column's shadow, background and top bar with the marketplace logo. Each is
// drawn on every call (no image outlives the drawing engine at exit).
class UINavigationBarShadow {
 public:
  static std::shared_ptr<ui::Image> MTNavigationBarDropShadow();
  static std::shared_ptr<ui::Image> MTNavigationBarBackgroundImage();
  static std::shared_ptr<ui::Image> MTMenuNavigationBarDropShadowWithHeight(double height);
  static std::shared_ptr<ui::Image> MTMenuNavigationBarBackgroundImage();
  static std::shared_ptr<ui::Image> MTMenuNavigationBarImage();
};
