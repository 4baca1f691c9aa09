#pragma once
// An empty marker of the objects that draw debug output.
class Debugable {};
