#pragma once

// What the country selector's presenter asks of its screen.
class MTCountrySelectorViewProtocol {
 public:
  virtual ~MTCountrySelectorViewProtocol() = default;
  // Marks the row of the current country (the table is not reloaded).
  virtual void selectItemAtIndex(int index, int section) = 0;
};
