import { CircleAlert } from 'lucide-preact';

/** What a page for admins shows every other role, in place of its frame. */
export function AdminOnlyNotice({ detail }) {
  return (
    <div class="flex-1 h-full flex flex-col items-center justify-center gap-2 text-center p-6">
      <CircleAlert size={48} class="text-vault-500 mb-2" aria-hidden="true" />
      <p class="text-vault-200 font-medium">Admin access required</p>
      {detail && <p class="text-sm text-vault-400">{detail}</p>}
    </div>
  );
}
