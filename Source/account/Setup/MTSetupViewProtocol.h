#pragma once

class MTAbstractError;

// What the setup presenter asks of its navigation controller.
class MTSetupViewProtocol {
 public:
  virtual ~MTSetupViewProtocol() = default;
  // Handed to the screen on top when it shows errors; dropped otherwise.
  virtual void showError(const MTAbstractError& error) = 0;
};
