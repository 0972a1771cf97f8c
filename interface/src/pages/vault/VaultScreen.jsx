import { Clock } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { ProductMark } from '../../components/ProductMark.jsx';
import { lastLockReason, lockReasonLines } from '../../lib/lockReason.js';
import { CredentialsStep } from './CredentialsStep.jsx';
import { SelectStep } from './SelectStep.jsx';
import { useVaultSteps } from './useVaultSteps.js';

// Why the vault locked, when it was not the user's own lock.
function LockReason({ lines }) {
  return (
    <div
      role="status"
      class="mt-8 flex items-start gap-2 rounded-lg border border-accent/30 bg-accent/10 px-3 py-2.5 text-sm text-accent"
    >
      <Clock size={16} class="mt-0.5 shrink-0" aria-hidden="true" />
      <div class="min-w-0">
        {lines.map((line) => (
          <p key={line}>{line}</p>
        ))}
      </div>
    </div>
  );
}

export function VaultScreen() {
  const steps = useVaultSteps();
  const [reasonLines] = useState(() => lockReasonLines(lastLockReason()));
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
          {reasonLines.length > 0 && <LockReason lines={reasonLines} />}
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
                refusals={steps.refusals}
                offersRepair={steps.offersRepair}
                actions={steps.credentialActions}
              />
            )}
          </section>
        </main>
      </div>
    </div>
  );
}
