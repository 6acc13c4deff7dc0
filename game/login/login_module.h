// Registers the login scene's screens with the component registry.
#pragma once

void RegisterLoginModule();
