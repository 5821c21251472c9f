#include "embedded/view_page.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "embedded/view_binding.h"
#include "page/compatibility_layer.h"

namespace embedded {

namespace {

QWebEngineScript compatibilityLayer(const QString& name, QWebEngineScript::ScriptWorldId world) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(page::compatibilityLayerSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(true);
    return script;
}

}  // namespace

void preparePage(QWebEnginePage* page) {
    QWebEngineScriptCollection& scripts = page->scripts();
    // The page's own scripts see the compatibility layer in their world; the
    // late-bound calls run in the application's world and get their own copy
    // there, ahead of the binding that they bind through.
    scripts.insert(
        compatibilityLayer(QStringLiteral("compatibility layer"), QWebEngineScript::MainWorld));
    scripts.insert(compatibilityLayer(QStringLiteral("compatibility layer, application world"),
                                      QWebEngineScript::ApplicationWorld));
    scripts.insert(ViewBinding::scripts());
}

}  // namespace embedded
