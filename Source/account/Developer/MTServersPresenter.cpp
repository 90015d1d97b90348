/*
 * Wires the server list's objects together and answers the table from a snapshot of the servers.
 * preparePresenterWithViewPresentationBlock fills that snapshot and must run before the view is
 * shown, or the list has no rows. The override is not part of the snapshot: it is looked up on
 * each check.
 */
#include "Source/account/Developer/MTServersPresenter.h"

#include "Source/account/Developer/MTServersViewController.h"

std::shared_ptr<MTServersPresenter> MTServersPresenter::presenterWithConfiguredDependencies(
    std::shared_ptr<MTServersDataManager> dataManager) {
  auto presenter = std::make_shared<MTServersPresenter>();
  presenter->interactor_ = std::make_shared<MTServersInteractor>();
  presenter->interactor_->setPresenter(presenter);
  presenter->interactor_->setDataManager(dataManager ? std::move(dataManager) : std::make_shared<MTServersDataManager>());
  return presenter;
}

void MTServersPresenter::preparePresenterWithViewPresentationBlock(const std::function<void()>& block) {
  servers_ = interactor_ ? interactor_->servers() : std::vector<std::shared_ptr<MTServerDO>>{};
  if (block) block();
}

std::shared_ptr<MTServersViewController> MTServersPresenter::prepareViewForPresentation() {
  auto view = std::make_shared<MTServersViewController>();
  // The view holds the presenter strongly and is held weakly in return, which avoids a cycle. The
  // caller must therefore keep the returned view alive.
  view->setPresenter(shared_from_this());
  view_ = view;
  return view;
}

bool MTServersPresenter::isOverridenServer(const MTServerDO& server) {
  auto current = interactor_ ? interactor_->serverOverridden() : nullptr;
  return current && current->identifier() == server.identifier();
}

int MTServersPresenter::numberOfItemsInSection(int section) const {
  return section == 0 ? static_cast<int>(servers_.size()) : 0;
}

std::shared_ptr<MTServerDO> MTServersPresenter::itemAtIndex(int index, int section) const {
  // With three servers, indexes 0 to 2 of section 0 give an item; index 3, index -1 or section 1
  // gives null.
  if (section != 0 || index < 0 || static_cast<std::size_t>(index) >= servers_.size()) return nullptr;
  return servers_[static_cast<std::size_t>(index)];
}

void MTServersPresenter::eventItemSelected(const std::shared_ptr<MTServerDO>& server) {
  if (interactor_) interactor_->overrideWithServer(server);
  // The pages close whatever the interactor returned, so a refused choice also leaves the list.
  if (auto v = view()) v->dismissDeveloperPages();
}
