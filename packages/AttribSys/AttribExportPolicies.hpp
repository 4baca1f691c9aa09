#pragma once
// The export policies that build the database, classes and collections
// from a vault's load data, and undo them when it is unloaded.

#include "AttribSys/AttribVault.hpp"

#include <vector>

namespace Attrib {

class DatabaseExportPolicy : public IExportPolicy {
public:
    bool IsExported(Type) override { return true; }
    void Initialize(Vault &vault, Type type, uint32_t id, void *data, uint32_t bytes) override;
    bool AnyReferences(Vault &) override { return false; }
    bool IsReferenced(Vault &vault, Type type, uint32_t id) override;
    void PrepareToClean(Vault &) override {}
    void Clean(Vault &, Type, uint32_t) override {}
    void PrepareToDeinitialize(Vault &) override {}
    void Deinitialize(Vault &vault, Type type, uint32_t id) override;
};

class ClassExportPolicy : public IExportPolicy {
public:
    bool IsExported(Type) override { return false; }
    void Initialize(Vault &vault, Type type, uint32_t id, void *data, uint32_t bytes) override;
    bool AnyReferences(Vault &vault) override;
    bool IsReferenced(Vault &, Type, uint32_t) override { return false; }
    void PrepareToClean(Vault &vault) override;
    void Clean(Vault &, Type, uint32_t) override {}
    void PrepareToDeinitialize(Vault &vault) override;
    void Deinitialize(Vault &, Type, uint32_t) override {}
};

class CollectionExportPolicy : public IExportPolicy {
public:
    bool IsExported(Type) override { return false; }
    void Initialize(Vault &vault, Type type, uint32_t id, void *data, uint32_t bytes) override;
    bool AnyReferences(Vault &vault) override;
    bool IsReferenced(Vault &, Type, uint32_t) override { return false; }
    void PrepareToClean(Vault &vault) override;
    void Clean(Vault &, Type, uint32_t) override {}
    void PrepareToDeinitialize(Vault &vault) override;
    void Deinitialize(Vault &, Type, uint32_t) override {}
};

// Checks every export record of a vault (after its fix-ups) against the
// bytes it has; false refuses the vault before anything is built.
bool ValidateVaultExports(Vault &vault, const std::vector<ExportEntry> &entries);

extern uint32_t gByValueBytes;
extern uint32_t gTotalAttribNodes;
extern uint32_t gSearchCacheLines;

} // namespace Attrib
