export function ErrorBox({ children }) {
  return (
    <div role="alert" class="text-sm text-danger bg-danger/10 border border-danger/20 rounded-lg px-3 py-2 break-words">
      {children}
    </div>
  );
}
