#pragma once

// The support form's interactor as its presenter sees it, and the presenter as the interactor's
// output; the form has no operations of its own beyond the links.
class MTSupportFormInteractorInputProtocol {
 public:
  virtual ~MTSupportFormInteractorInputProtocol() = default;
};

class MTSupportFormInteractorOutputProtocol {
 public:
  virtual ~MTSupportFormInteractorOutputProtocol() = default;
};

class MTSupportFormDataManagerInputProtocol {
 public:
  virtual ~MTSupportFormDataManagerInputProtocol() = default;
};
