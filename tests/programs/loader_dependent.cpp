// A library that needs loader_dependency.dll, for the tests of where the loader looks for a
// library's dependencies. Windows only.

extern "C" __declspec(dllimport) int kovra_dependency_value();

extern "C" __declspec(dllexport) int kovra_dependent_value() {
  return kovra_dependency_value() + 1;
}
