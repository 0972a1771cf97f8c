export function StatCard({ icon: Icon, label, value, color }) {
  return (
    <div class="flex items-center gap-3 min-w-0 p-4 rounded-xl bg-vault-900/50 border border-vault-800/40 animate-slide-up">
      <div class="p-2 rounded-lg bg-vault-800/60 shrink-0">
        <Icon size={18} class={color} aria-hidden="true" />
      </div>
      <div class="min-w-0">
        <div class="text-2xl font-semibold text-vault-100">{value}</div>
        <div class="text-xs text-vault-400">{label}</div>
      </div>
    </div>
  );
}
