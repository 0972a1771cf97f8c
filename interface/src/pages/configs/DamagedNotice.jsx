import { FileWarning } from 'lucide-preact';
import { repairHint } from '../../lib/damaged.js';

/** In place of the tree of a configuration whose file does not open: the back end's text and what repairs it. */
export function DamagedNotice({ text, otherVersions, role }) {
  return (
    <section
      aria-label="Damaged config"
      class="flex flex-col gap-1 rounded-xl border border-danger/30 bg-danger/10 px-3 py-2.5 animate-fade-in"
    >
      <p role="alert" class="flex items-start gap-2 text-sm font-medium text-danger break-words">
        <FileWarning size={16} class="mt-0.5 shrink-0" aria-hidden="true" />
        <span class="min-w-0">{text}</span>
      </p>
      <p class="pl-6 text-xs text-vault-300">{repairHint(otherVersions, role)}</p>
    </section>
  );
}
