// Registers the view framework's and the screens' components with the
// component registry, so templates can name them.
#pragma once

void RegisterUIComponents();
