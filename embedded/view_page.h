#pragma once

class QWebEnginePage;

namespace embedded {

// Makes a page of the embedded engine ready for WebPage, before it loads
// anything: the compatibility layer in every document and frame (in the
// page's own world for its scripts, and in the application's world ahead of
// the binder that the late-bound calls run through), and the binder with its
// handle table. Documents then follow the page's navigations by themselves:
// a binding's calls reach whatever document is current.
void preparePage(QWebEnginePage* page);

}  // namespace embedded
