import { ProductMark } from '../../components/ProductMark.jsx';
import { CredentialsStep } from './CredentialsStep.jsx';
import { SelectStep } from './SelectStep.jsx';
import { useVaultSteps } from './useVaultSteps.js';

export function VaultScreen() {
  const steps = useVaultSteps();
  return (
    <div class="relative h-screen w-full overflow-y-auto bg-vault-950">
      <div class="fixed inset-0 dot-pattern pointer-events-none" aria-hidden="true" />
      <div
        class="fixed left-1/2 top-1/3 -translate-x-1/2 -translate-y-1/2 accent-glow pointer-events-none"
        aria-hidden="true"
      />
      <div class="relative min-h-full flex items-center justify-center py-10">
        <main class="w-full max-w-md px-6 animate-fade-in">
          <div class="flex flex-col items-center text-center">
            <ProductMark size="lg" />
            <h1 class="mt-4 text-2xl font-semibold text-vault-50">Tavrenok</h1>
            <p class="mt-1 text-sm text-vault-400">Encrypted configuration manager</p>
          </div>
          <section class="mt-10 bg-vault-900/80 backdrop-blur-sm border border-vault-800/60 rounded-2xl p-6 shadow-2xl">
            {steps.step === 'select' ? (
              <SelectStep
                path={steps.path}
                onPathInput={steps.setPath}
                remembered={steps.remembered}
                error={steps.error}
                actions={steps.selectActions}
              />
            ) : (
              <CredentialsStep
                mode={steps.step}
                path={steps.path}
                canForget={steps.canForget}
                fields={steps.fields}
                setters={steps.setters}
                showPassphrase={steps.showPassphrase}
                onToggleShow={steps.toggleShowPassphrase}
                error={steps.error}
                busy={steps.busy}
                actions={steps.credentialActions}
              />
            )}
          </section>
        </main>
      </div>
    </div>
  );
}
