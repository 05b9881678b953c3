#pragma once

#include <functional>

class QUrl;

namespace qm::filemanager_seam {

// For tests: "Manage Folders..." hands the store's address to this function
// instead of the desktop's file manager.
void setOpener(std::function<bool(const QUrl &)> opener);
void clear();

} // namespace qm::filemanager_seam
